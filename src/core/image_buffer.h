// The 24-bit drawing surface: rows of blue, green, red bytes, reached only through ScanLine.
// Rows are padded to four bytes, the layout Qt's Format_BGR888 shows without conversion.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace graph3d {

// A block of pixels; empty when Width or Height is zero.
struct PixelRect {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool Empty() const { return Width <= 0 || Height <= 0; }
};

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

  // Whoever writes pixels marks them, so that a window repaints only what changed: the box
  // spanning two pixels (in any order), cut to the image. Writers other than DrawLine and
  // ClearImage call this too.
  void MarkChanged(int x1, int y1, int x2, int y2) {
    changedLeft_ = std::min(changedLeft_, std::max(std::min(x1, x2), 0));
    changedTop_ = std::min(changedTop_, std::max(std::min(y1, y2), 0));
    changedRight_ = std::max(changedRight_, std::min(std::max(x1, x2), width_ - 1));
    changedBottom_ = std::max(changedBottom_, std::min(std::max(y1, y2), height_ - 1));
  }
  // The pixels marked since the last call, then none.
  PixelRect TakeChanged();

 private:
  int width_ = 0;
  int height_ = 0;
  int bytesPerLine_ = 0;
  std::vector<std::uint8_t> bytes_;
  // Nothing marked: left beyond right.
  int changedLeft_ = kNoneMarked;
  int changedTop_ = kNoneMarked;
  int changedRight_ = -1;
  int changedBottom_ = -1;
  static constexpr int kNoneMarked = 1 << 30;
};

}  // namespace graph3d
