/*
 * Records a run's axes, curves and colour bar into a picture the caller owns, and turns that
 * picture into SVG text. The recorder works while the run draws: it keeps unrounded positions and
 * also paints the axes, the bar and plain curves into the raster, whereas visible parts are only
 * recorded here. SvgText reads the picture afterwards and writes it back to front, since a later
 * SVG element covers an earlier one. Segments are stored singly and joined into lines only in the
 * text, by comparing their ends exactly.
 */
#include "svg_picture.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

#include "projection.h"
#include "raster.h"
#include "text_raster.h"

namespace graph3d {
namespace {

// Where the raster rounds the ends, the pixel centre at +0.5. The segment lies in the image,
// so storing the positions cannot fault.
VectorSegment SegmentInPixels(const TDraw3D& draw, const ProjectedSegment& segment) {
  const PixelPosition first = UnroundedPixel(draw, segment.First.Plane);
  const PixelPosition second = UnroundedPixel(draw, segment.Second.Plane);
  return {first.X + 0.5, first.Y + 0.5, second.X + 0.5, second.Y + 0.5};
}

// Two decimals. A huge mesh writes millions of these: within the image's range the hundredths
// are rounded as an integer and written by hand, several times faster than a general
// conversion; anything else goes through to_chars.
void AppendCoordinate(std::string& text, double value) {
  // Room for the longest fixed form: the largest double has 309 digits before the point, and sign,
  // point and two decimals make 313.
  char buffer[400];
  char* end = buffer;
  // The bound keeps value * 100 below about 1e14, well inside a long long. NaN fails the
  // comparison and takes the general conversion too.
  if (std::fabs(value) < 1e12) {
    long long hundredths = std::llround(value * 100.0);
    // The sign is written first because the quotient can lose it: -0.25 gives -25, and -25 / 100
    // is 0. With the sign off, the remainders are digits: -3.456 gives 346, written as -3.46.
    if (hundredths < 0) {
      *end++ = '-';
      hundredths = -hundredths;
    }
    end = std::to_chars(end, buffer + sizeof buffer, hundredths / 100).ptr;
    *end++ = '.';
    *end++ = static_cast<char>('0' + hundredths % 100 / 10);
    *end++ = static_cast<char>('0' + hundredths % 10);
  } else {
    end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2).ptr;
  }
  const std::string_view written(buffer, static_cast<std::size_t>(end - buffer));
  // "-0.00" is the same point as "0.00"; keep the text plain.
  text += written == "-0.00" ? std::string_view("0.00") : written;
}

}  // namespace

void VectorRecorder::DrawCurve(TDraw3D& draw, const TCurve& points, int count) {
  picture_.Width = draw.Image.Width();
  picture_.Height = draw.Image.Height();
  // The reference stays valid through the walk, as only the inner list grows. A curve that draws
  // nothing still leaves an empty list behind.
  std::vector<VectorSegment>& curve = picture_.Curves.emplace_back();
  // As DrawPolyline: a fault while projecting ends the chain, the segments before it drawn.
  WalkSegments(draw, points, count, [&](const ProjectedSegment& segment, int) {
    // This test has to come before SegmentInPixels, which relies on both ends lying in the image.
    if (!SegmentInsideImage(draw, segment)) return;
    curve.push_back(SegmentInPixels(draw, segment));
    DrawLine(draw, segment.First.Pixel, segment.Second.Pixel, draw.PenRed, draw.PenGreen,
             draw.PenBlue);
  });
}

void VectorRecorder::BeginVisibleCurve(const TDraw3D& draw) {
  picture_.Width = draw.Image.Width();
  picture_.Height = draw.Image.Height();
  // One colour serves the whole picture, so the pen at the latest call colours every curve in the
  // text.
  picture_.LineColour = {draw.PenRed, draw.PenGreen, draw.PenBlue};
  // Opens the list that AddVisiblePart appends to. Without this call a part would join the curve
  // before, or back() would be asked of an empty vector.
  picture_.Curves.emplace_back();
}

// The range runs from 0 at the segment's first end to 1 at its second, linear in pixel positions:
// with X from 10.5 to 20.5, the part 0.25 to 1 is stored as 13 to 20.5.
void VectorRecorder::AddVisiblePart(const TDraw3D& draw, const ProjectedSegment& segment,
                                    double from, double to) {
  const VectorSegment whole = SegmentInPixels(draw, segment);
  // The ends themselves where the part reaches them, so that whole segments still join.
  const auto at = [](double first, double second, double t) {
    // At t = 1 the interpolated sum can miss second by a rounding error, and SvgText would then
    // see a gap and start a new subpath.
    return t == 0.0 ? first : t == 1.0 ? second : first + (second - first) * t;
  };
  picture_.Curves.back().push_back({at(whole.X1, whole.X2, from), at(whole.Y1, whole.Y2, from),
                                    at(whole.X1, whole.X2, to), at(whole.Y1, whole.Y2, to)});
}

void VectorRecorder::DrawAxes(TDraw3D& draw, const AxesPicture& axes) {
  picture_.Width = draw.Image.Width();
  picture_.Height = draw.Image.Height();
  picture_.Axes = axes;
  PaintAxes(draw, axes);
}

void VectorRecorder::DrawColourBar(TDraw3D& draw, const ColourBarPicture& bar) {
  picture_.ColourBar = bar;
  PaintColourBar(draw, bar);
}

namespace {

std::string HexColour(Rgb colour) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text = "#";
  // High four bits before low, leading zeros kept: {255, 0, 10} gives #ff000a.
  for (const std::uint8_t channel : {colour.Red, colour.Green, colour.Blue}) {
    text += kHex[channel >> 4];
    text += kHex[channel & 15];
  }
  return text;
}

std::string GreyColour(std::uint8_t grey) {
  return HexColour({grey, grey, grey});
}

std::string Base64(const std::string& bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  // Four digits for every three bytes begun: 4 bytes need 8 digits.
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    // The cast matters where char is signed: a byte of 128 or more would otherwise spread its sign
    // over the bits of the whole group.
    std::uint32_t group = static_cast<std::uint8_t>(bytes[i]) << 16;
    if (left > 1) group |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
    if (left > 2) group |= static_cast<std::uint8_t>(bytes[i + 2]);
    text += kDigits[group >> 18 & 63];
    text += kDigits[group >> 12 & 63];
    // A short last group is filled with zero bits and padded: the single byte M becomes TQ==, the
    // two bytes Ma become TWE=.
    text += left > 1 ? kDigits[group >> 6 & 63] : '=';
    text += left > 2 ? kDigits[group & 63] : '=';
  }
  return text;
}

void AppendLabel(std::string& text, const AxesLabel& label) {
  text += "<text x=\"" + std::to_string(label.X) + "\" y=\"" + std::to_string(label.Y) + "\">";
  // Numbers and letters; the markup characters are escaped all the same.
  for (char c : label.Text) {
    // One pass over the source characters, so the ampersand of an entity just written is not
    // escaped again.
    if (c == '<')
      text += "&lt;";
    else if (c == '>')
      text += "&gt;";
    else if (c == '&')
      text += "&amp;";
    else
      text += c;
  }
  text += "</text>\n";
}

void AppendLines(std::string& text, const std::vector<AxesLine>& lines) {
  text +=
      "<path fill=\"none\" stroke=\"" + GreyColour(kAxesLineGrey) + "\" stroke-width=\"1\" d=\"";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const AxesLine& line = lines[i];
    if (i > 0) text += ' ';
    text += 'M';
    // The half moves the line to the pixel's centre: a vertical line at X 10 is stroked from 10 to
    // 11 and fills one column instead of half of two.
    AppendCoordinate(text, line.X1 + 0.5);
    text += ' ';
    AppendCoordinate(text, line.Y1 + 0.5);
    text += " L";
    AppendCoordinate(text, line.X2 + 0.5);
    text += ' ';
    AppendCoordinate(text, line.Y2 + 0.5);
  }
  text += "\"/>\n";
}

void AppendLabels(std::string& text, const std::vector<AxesLabel>& labels) {
  if (labels.empty()) return;
  text += "<g font-family=\"DejaVu Sans\" font-size=\"" + std::to_string(kLabelPixelSize) +
          "px\" fill=\"" + GreyColour(kAxesLabelGrey) + "\">\n";
  for (const AxesLabel& label : labels)
    AppendLabel(text, label);
  text += "</g>\n";
}

void AppendFill(std::string& text, const FillLayer& fill) {
  if (fill.Empty()) return;
  const std::string png = RgbaPngBytes(fill.Width, fill.Height, fill.Rgba.data());
  // An encoding that yields no bytes leaves the image out rather than writing an empty reference.
  if (png.empty()) return;
  text += "<image x=\"0\" y=\"0\" width=\"" + std::to_string(fill.Width) + "\" height=\"" +
          std::to_string(fill.Height) +
          "\" image-rendering=\"pixelated\" preserveAspectRatio=\"none\" "
          "href=\"data:image/png;base64,";
  text += Base64(png);
  text += "\"/>\n";
}

// The bar as the raster paints it: its ground, a run of rows per palette entry, the outline and
// ticks, the texts.
void AppendColourBar(std::string& text, const ColourBarPicture& bar) {
  if (bar.Empty()) return;
  const PixelRect& ground = bar.Ground;
  text += "<rect x=\"" + std::to_string(ground.Left) + "\" y=\"" + std::to_string(ground.Top) +
          "\" width=\"" + std::to_string(ground.Width) + "\" height=\"" +
          std::to_string(ground.Height) + "\" fill=\"#ffffff\"/>\n";
  const PaletteTable& colours = PaletteColours(bar.Colours);
  // Neighbouring rectangles share an edge; without crisp edges, smoothing could show seams between
  // them when the picture is scaled.
  text += "<g shape-rendering=\"crispEdges\">\n";
  // Rows of equal index become one rectangle: indices 9, 9, 8 from row 100 give one of height 2 at
  // 100 and one of height 1 at 102. Since end is at least y + 1, the loop always advances.
  for (int y = bar.Top; y < bar.Top + bar.Height;) {
    const int index = bar.IndexAtRow(y);
    int end = y + 1;
    while (end < bar.Top + bar.Height && bar.IndexAtRow(end) == index)
      ++end;
    text += "<rect x=\"" + std::to_string(bar.Left) + "\" y=\"" + std::to_string(y) +
            "\" width=\"" + std::to_string(bar.Width) + "\" height=\"" + std::to_string(end - y) +
            "\" fill=\"" + HexColour(colours[index]) + "\"/>\n";
    y = end;
  }
  text += "</g>\n";
  // After the colours, so that the outline and ticks lie on top of them.
  AppendLines(text, bar.Lines);
  AppendLabels(text, bar.Labels);
}

void AppendAxes(std::string& text, const AxesPicture& axes) {
  // AppendLines writes its path element even for an empty list, hence the test; AppendLabels makes
  // its own.
  if (!axes.Lines.empty()) AppendLines(text, axes.Lines);
  AppendLabels(text, axes.Labels);
}

}  // namespace

std::string SvgText(const VectorPicture& picture) {
  const std::string width = std::to_string(picture.Width);
  const std::string height = std::to_string(picture.Height);
  std::size_t segments = 0;
  for (const std::vector<VectorSegment>& curve : picture.Curves)
    segments += curve.size();
  std::string text;
  // About fifteen characters a segment that continues its curve.
  text.reserve(256 + 16 * segments);
  text += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  text += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + width +
          "\" height=\"" + height + "\" viewBox=\"0 0 " + width + " " + height + "\">\n";
  text += "<rect width=\"" + width + "\" height=\"" + height + "\" fill=\"#ffffff\"/>\n";
  AppendAxes(text, picture.Axes);
  AppendFill(text, picture.Fill);
  text += "<g fill=\"none\" stroke=\"" + HexColour(picture.LineColour) + "\" stroke-width=\"1\">\n";
  for (const std::vector<VectorSegment>& curve : picture.Curves) {
    // The recorder leaves an empty list for a curve with nothing drawn, which would give a path
    // without data.
    if (curve.empty()) continue;
    text += "<path d=\"";
    // Segments (0.5, 0.5) to (1.5, 2.5) and (1.5, 2.5) to (3.5, 2.5) come out as M0.50 0.50 L1.50
    // 2.50 L3.50 2.50. The ends are compared as stored, before rounding to hundredths.
    const VectorSegment* previous = nullptr;
    for (const VectorSegment& segment : curve) {
      // A segment that starts where the last one ended continues the line.
      if (previous == nullptr || previous->X2 != segment.X1 || previous->Y2 != segment.Y1) {
        if (previous != nullptr) text += ' ';
        text += 'M';
        AppendCoordinate(text, segment.X1);
        text += ' ';
        AppendCoordinate(text, segment.Y1);
      }
      text += " L";
      AppendCoordinate(text, segment.X2);
      text += ' ';
      AppendCoordinate(text, segment.Y2);
      previous = &segment;
    }
    text += "\"/>\n";
  }
  text += "</g>\n";
  AppendColourBar(text, picture.ColourBar);
  text += "</svg>\n";
  return text;
}

}  // namespace graph3d
