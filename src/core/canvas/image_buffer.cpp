#include "image_buffer.h"

#include <algorithm>
#include <cstring>

namespace graph3d {

void ImageBuffer::Resize(int width, int height) {
  width_ = width > 0 ? width : 0;
  height_ = height > 0 ? height : 0;
  bytesPerLine_ = (width_ * 3 + 3) / 4 * 4;
  // The same size again keeps the block as it is: a render per frame need not touch it twice.
  const std::size_t size = static_cast<std::size_t>(bytesPerLine_) * height_;
  if (size != bytes_.size()) {
    bytes_ = PageBlock(size);
    // Rows are padded with zeros, as Qt pads its images; only the pixels wait for a clear.
    const int padding = bytesPerLine_ - 3 * width_;
    for (int y = 0; padding > 0 && y < height_; ++y)
      std::memset(ScanLine(y) + 3 * width_, 0, static_cast<std::size_t>(padding));
  }
  changedCount_ = 0;
  MarkChanged(0, 0, width_ - 1, height_ - 1);
}

namespace {

long long Area(int left, int top, int right, int bottom) {
  return static_cast<long long>(right - left + 1) * (bottom - top + 1);
}

}  // namespace

void ImageBuffer::MarkChanged(int x1, int y1, int x2, int y2) {
  const Box box{std::max(std::min(x1, x2), 0), std::max(std::min(y1, y2), 0),
                std::min(std::max(x1, x2), width_ - 1), std::min(std::max(y1, y2), height_ - 1)};
  if (box.Left > box.Right || box.Top > box.Bottom) return;
  if (changedCount_ > 0) {
    Box& last = changed_[changedCount_ - 1];
    // Inside the latest box already, as every segment is after a clear.
    if (box.Left >= last.Left && box.Right <= last.Right && box.Top >= last.Top &&
        box.Bottom <= last.Bottom)
      return;
    // Joined to the latest box when that adds few pixels that did not change: the next
    // segment of a line, a short one nearby.
    const Box joined{std::min(last.Left, box.Left), std::min(last.Top, box.Top),
                     std::max(last.Right, box.Right), std::max(last.Bottom, box.Bottom)};
    if (Area(joined.Left, joined.Top, joined.Right, joined.Bottom) <=
        Area(last.Left, last.Top, last.Right, last.Bottom) +
            Area(box.Left, box.Top, box.Right, box.Bottom)) {
      last = joined;
      return;
    }
  }
  if (changedCount_ == kMostBoxes) {
    // Too many to keep apart: neighbours in marking order, as a line's segments are, join in
    // pairs.
    for (int k = 0; k < kMostBoxes / 2; ++k) {
      const Box& first = changed_[2 * k];
      const Box& second = changed_[2 * k + 1];
      changed_[k] = {std::min(first.Left, second.Left), std::min(first.Top, second.Top),
                     std::max(first.Right, second.Right), std::max(first.Bottom, second.Bottom)};
    }
    changedCount_ = kMostBoxes / 2;
  }
  changed_[changedCount_++] = box;
}

std::vector<PixelRect> ImageBuffer::TakeChanged() {
  std::vector<PixelRect> parts;
  parts.reserve(changedCount_);
  for (int k = 0; k < changedCount_; ++k) {
    const Box& box = changed_[k];
    parts.push_back({box.Left, box.Top, box.Right - box.Left + 1, box.Bottom - box.Top + 1});
  }
  changedCount_ = 0;
  return parts;
}

}  // namespace graph3d
