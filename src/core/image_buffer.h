// The 24-bit drawing surface: rows of blue, green, red bytes, reached only through ScanLine.
// Rows are padded to four bytes, the layout Qt's Format_BGR888 shows without conversion.
#pragma once

#include <cstdint>
#include <vector>

namespace graph3d {

class ImageBuffer {
 public:
  int Width() const { return width_; }
  int Height() const { return height_; }
  int BytesPerLine() const { return bytesPerLine_; }

  // Address of the first byte of row y (0 is the top row). The caller keeps y in range.
  std::uint8_t* ScanLine(int y) {
    return bytes_.data() + static_cast<std::size_t>(y) * bytesPerLine_;
  }
  const std::uint8_t* ScanLine(int y) const {
    return bytes_.data() + static_cast<std::size_t>(y) * bytesPerLine_;
  }
  // The whole pixel block, for wrapping it in a platform image.
  const std::uint8_t* Bits() const { return bytes_.data(); }

  // New size; the pixel values are left undefined until the image is cleared.
  void Resize(int width, int height);

 private:
  int width_ = 0;
  int height_ = 0;
  int bytesPerLine_ = 0;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace graph3d
