/*
 * Draws one-pixel lines into the draw state's image: segments and polylines are projected to pixel
 * ends, and both pass through DrawLine, which runs the shared rasteriser on the image and then
 * marks the area it touched.
 */
#include "raster.h"

#include <cstddef>
#include <cstring>

namespace graph3d {

namespace {

// The image as a pixel target: a row is its scan-line address.
class ImageTarget {
 public:
  ImageTarget(ImageBuffer& image, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
      : image_(image), red_(red), green_(green), blue_(blue) {}

  std::uint8_t* Row(std::int32_t y) { return image_.ScanLine(y); }
  void Set(std::uint8_t* row, std::int32_t x) {
    // Three bytes a pixel, so x = 5 starts at byte 15 of the row. Nothing here checks x;
    // DrawLine's tests on both ends keep it in range.
    std::uint8_t* pixel = row + 3 * static_cast<std::ptrdiff_t>(x);
    pixel[0] = blue_;
    pixel[1] = green_;
    pixel[2] = red_;
  }

 private:
  ImageBuffer& image_;
  std::uint8_t red_;
  std::uint8_t green_;
  std::uint8_t blue_;
};

}  // namespace

void DrawLine(TDraw3D& draw, TPixelPoint first, TPixelPoint second, std::uint8_t red,
              std::uint8_t green, std::uint8_t blue) {
  const int width = draw.Image.Width();
  const int height = draw.Image.Height();
  // Lines dropped for an end outside change nothing, and must not widen the repaint.
  if (first.X < 0 || first.X >= width || first.Y < 0 || first.Y >= height) return;
  if (second.X < 0 || second.X >= width || second.Y < 0 || second.Y >= height) return;
  ImageTarget target(draw.Image, red, green, blue);
  RasterizeLine(target, width, height, first, second);
  // The rasteriser swaps its own copies of the ends, so these are still in the caller's order and
  // first may lie right of or below second.
  draw.Image.MarkChanged(first.X, first.Y, second.X, second.Y);
}

void DrawSegment(TDraw3D& draw, TPoint3D first, TPoint3D second, std::uint8_t red,
                 std::uint8_t green, std::uint8_t blue) {
  const ProjectedSegment segment = ProjectSegment(draw, first, second);
  DrawLine(draw, segment.First.Pixel, segment.Second.Pixel, red, green, blue);
}

void DrawPolyline(TDraw3D& draw, const TCurve& points, std::uint16_t count, std::uint8_t red,
                  std::uint8_t green, std::uint8_t blue) {
  // Each segment is dropped or drawn on its own: one with an end outside the image leaves a gap,
  // and the next is still drawn.
  WalkSegments(draw, points, count, [&](const ProjectedSegment& segment, int) {
    DrawLine(draw, segment.First.Pixel, segment.Second.Pixel, red, green, blue);
  });
}

}  // namespace graph3d
