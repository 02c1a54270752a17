// Pixel comparisons the core tests share.
#pragma once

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

}  // namespace graph3d
