#include "draw_state.h"

#include <cstring>

namespace graph3d {

void SetImageSize(TDraw3D& draw, int width, int height) {
  draw.Image.Resize(width, height);
}

void ClearImage(TDraw3D& draw, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  const int width = draw.Image.Width();
  const int height = draw.Image.Height();
  if (width <= 0 || height <= 0) return;
  std::uint8_t* first = draw.Image.ScanLine(0);
  std::uint8_t* pixel = first;
  for (int x = 0; x < width; ++x) {
    pixel[0] = blue;
    pixel[1] = green;
    pixel[2] = red;
    pixel += 3;
  }
  // Copying the first row is several times faster than filling every row pixel by pixel,
  // and the sanitizers check a copy once rather than every byte.
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  for (int y = 1; y < height; ++y)
    std::memcpy(draw.Image.ScanLine(y), first, rowBytes);
  draw.Image.MarkChanged(0, 0, width - 1, height - 1);
}

}  // namespace graph3d
