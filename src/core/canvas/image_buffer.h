// The 24-bit drawing surface: rows of blue, green, red bytes, reached only through ScanLine.
// Rows are padded to four bytes, the layout Qt's Format_BGR888 shows without conversion.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "page_block.h"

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
  void MarkChanged(int x1, int y1, int x2, int y2);
  // The pixels marked since the last call, as a few boxes that may overlap; then none.
  std::vector<PixelRect> TakeChanged();
  // Whether the latest box is the whole image, as after a clear: marking anything more changes
  // nothing.
  bool WholeChanged() const {
    if (changedCount_ == 0) return false;
    const Box& last = changed_[changedCount_ - 1];
    return last.Left == 0 && last.Top == 0 && last.Right == width_ - 1 &&
           last.Bottom == height_ - 1;
  }

 private:
  // Edges included.
  struct Box {
    int Left, Top, Right, Bottom;
  };
  // A curve's segments marked one by one; a bounding box of them all would be mostly empty.
  static constexpr int kMostBoxes = 16;

  int width_ = 0;
  int height_ = 0;
  int bytesPerLine_ = 0;
  PageBlock bytes_;
  std::array<Box, kMostBoxes> changed_{};
  int changedCount_ = 0;
};

}  // namespace graph3d
