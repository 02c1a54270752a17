// Pixel comparisons the core and window tests share.
#pragma once

#include <cstdint>
#include <cstring>

#include "image_buffer.h"

namespace graph3d {

inline bool SameImage(const ImageBuffer& a, const ImageBuffer& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), 3 * static_cast<std::size_t>(a.Width())) != 0)
      return false;
  return true;
}

// A pixel's three bytes, blue first.
inline bool IsWhite(const std::uint8_t* pixel) {
  return pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 255;
}
// The pen's red: bytes 0, 0, 255.
inline bool IsRed(const std::uint8_t* pixel) {
  return pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 255;
}

inline bool IsWhite(const ImageBuffer& image, int x, int y) {
  return IsWhite(image.ScanLine(y) + 3 * x);
}
inline bool IsRed(const ImageBuffer& image, int x, int y) {
  return IsRed(image.ScanLine(y) + 3 * x);
}

// Every pixel white.
inline bool IsWhite(const ImageBuffer& image) {
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x)
      if (!IsWhite(image, x, y)) return false;
  return true;
}

}  // namespace graph3d
