/*
 * Lays out a vertical colour scale as plain geometry, then paints that geometry into an image. The
 * layout takes its range and ticks from NiceTicks, places bar, outline, ticks and texts in pixels,
 * and sizes the white ground last, from the labels it kept. An unusable range or too small an
 * image leaves the picture at zero size, which the painter takes as nothing to do. Painting goes
 * from back to front, since each layer overwrites the one below.
 */
#include "colour_bar.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "raster.h"
#include "text_raster.h"

namespace graph3d {
namespace {

// Pixels: from the image's right edge to the bar, the bar's width, the ticks' length, the gap
// before their texts, and the ground's margin round it all.
constexpr int kBarWidth = 14;
constexpr int kBarFromRight = kColourBarRoom - 8;
constexpr int kTickLength = 4;
constexpr int kLabelGap = 3;
constexpr int kGroundMargin = 6;

void SetPixel(ImageBuffer& image, int x, int y, Rgb colour) {
  std::uint8_t* pixel = image.ScanLine(y) + 3 * static_cast<std::ptrdiff_t>(x);
  pixel[0] = colour.Blue;
  pixel[1] = colour.Green;
  pixel[2] = colour.Red;
}

// Writes every pixel it is given in one grey.
class GreyTarget {
 public:
  GreyTarget(ImageBuffer& image, std::uint8_t grey) : image_(image), grey_(grey) {}
  std::uint8_t* Row(std::int32_t y) { return image_.ScanLine(y); }
  void Set(std::uint8_t* row, std::int32_t x) {
    std::uint8_t* pixel = row + 3 * static_cast<std::ptrdiff_t>(x);
    pixel[0] = pixel[1] = pixel[2] = grey_;
  }

 private:
  ImageBuffer& image_;
  std::uint8_t grey_;
};

}  // namespace

// Row Top gives 1 and the bottom row 0: with Top 100 and Height 401, row 200 gives 300 / 400 =
// 0.75. A bar one row high takes the middle entry, as Height - 1 would divide by zero.
int ColourBarPicture::IndexAtRow(int y) const {
  if (Height <= 1) return kPaletteSize / 2;
  return PaletteIndex(static_cast<double>(Top + Height - 1 - y) / (Height - 1));
}

ColourBarPicture LayOutColourBar(int imageWidth, int imageHeight, const ColourScale& scale) {
  ColourBarPicture bar;
  const TickScale ticks = NiceTicks(scale.Low, scale.High, false);
  // A range of no length would make the division for t below meaningless, so the picture goes back
  // still empty.
  if (!std::isfinite(ticks.Low) || !std::isfinite(ticks.High) || !(ticks.High > ticks.Low))
    return bar;
  // An image of 800 x 600 gives top 100, height 400 and left 800 - 64 = 736.
  const int top = imageHeight / 6;
  const int height = imageHeight - 2 * top;
  const int left = imageWidth - kBarFromRight;
  if (left < kGroundMargin || height < 16) return bar;
  bar.Left = left;
  bar.Top = top;
  bar.Width = kBarWidth;
  bar.Height = height;
  bar.Low = ticks.Low;
  bar.High = ticks.High;
  bar.Colours = scale.Colours;

  const int right = left + kBarWidth - 1;
  const int bottom = top + height - 1;
  // The outline runs one pixel outside the bar, so painting it later covers no palette colour.
  bar.Lines.push_back({double(left - 1), double(top - 1), double(right + 1), double(top - 1)});
  bar.Lines.push_back({double(right + 1), double(top - 1), double(right + 1), double(bottom + 1)});
  bar.Lines.push_back(
      {double(right + 1), double(bottom + 1), double(left - 1), double(bottom + 1)});
  bar.Lines.push_back({double(left - 1), double(bottom + 1), double(left - 1), double(top - 1)});
  const int textAscent = MeasureText("0").Ascent;
  const int textDescent = MeasureText("0").Descent;
  int groundRight = right + 1 + kTickLength;
  for (const Tick& tick : ticks.Ticks) {
    // The same scale as IndexAtRow, so a tick meets the row of its colour: for 0 to 10 and rows
    // 100 to 499, value 5 gives t = 0.5 and y = round(299.5) = 300.
    const double t = (tick.Value - ticks.Low) / (ticks.High - ticks.Low);
    const double y = std::round(bottom - t * (bottom - top));
    bar.Lines.push_back({double(right + 1), y, double(right + 1 + kTickLength), y});
    const TextExtent extent = MeasureText(tick.Text);
    if (extent.Width == 0) continue;
    AxesLabel label;
    label.Text = tick.Text;
    label.Left = right + 1 + kTickLength + kLabelGap;
    label.Top = static_cast<int>(y) - (extent.Ascent + extent.Descent) / 2;
    label.Right = label.Left + extent.Width;
    label.Bottom = label.Top + extent.Ascent + extent.Descent;
    label.X = label.Left;
    label.Y = label.Top + extent.Ascent;
    if (label.Right > imageWidth || label.Top < 0 || label.Bottom > imageHeight) continue;
    // Counts on ticks rising in value, so that each label lies higher than the last, with at least
    // two free rows between. After a Top of 200, a Bottom of 198 is kept and 199 dropped; the
    // tick's line stays either way.
    if (!bar.Labels.empty() && bar.Labels.back().Top <= label.Bottom + 1) continue;
    groundRight = std::max(groundRight, label.Right);
    bar.Labels.push_back(label);
  }
  const int groundTop = std::max(0, top - 1 - std::max(kGroundMargin, textAscent));
  const int groundBottom =
      std::min(imageHeight - 1, bottom + 1 + std::max(kGroundMargin, textDescent + 4));
  const int groundLeft = left - 1 - kGroundMargin;
  bar.Ground = {groundLeft, groundTop,
                std::min(imageWidth - 1, groundRight + kGroundMargin) - groundLeft + 1,
                groundBottom - groundTop + 1};
  return bar;
}

void PaintColourBar(TDraw3D& draw, const ColourBarPicture& bar) {
  if (bar.Empty()) return;
  ImageBuffer& image = draw.Image;
  const int width = image.Width();
  const int height = image.Height();
  const PixelRect& ground = bar.Ground;
  // Clamped to the image because SetPixel checks no bounds.
  for (int y = std::max(0, ground.Top); y < std::min(height, ground.Top + ground.Height); ++y)
    for (int x = std::max(0, ground.Left); x < std::min(width, ground.Left + ground.Width); ++x)
      SetPixel(image, x, y, {255, 255, 255});
  const PaletteTable& colours = PaletteColours(bar.Colours);
  for (int y = std::max(0, bar.Top); y < std::min(height, bar.Top + bar.Height); ++y)
    for (int x = std::max(0, bar.Left); x < std::min(width, bar.Left + bar.Width); ++x)
      SetPixel(image, x, y, colours[bar.IndexAtRow(y)]);
  GreyTarget lines(image, kAxesLineGrey);
  for (const AxesLine& line : bar.Lines)
    RasterizeLine(lines, width, height,
                  {static_cast<std::int32_t>(line.X1), static_cast<std::int32_t>(line.Y1)},
                  {static_cast<std::int32_t>(line.X2), static_cast<std::int32_t>(line.Y2)});
  for (const AxesLabel& label : bar.Labels)
    DrawText(image, label.X, label.Y, label.Text, kAxesLabelGrey);
  image.MarkChanged(ground.Left, ground.Top, ground.Left + ground.Width - 1,
                    ground.Top + ground.Height - 1);
}

}  // namespace graph3d
