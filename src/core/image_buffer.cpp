#include "image_buffer.h"

namespace graph3d {

void ImageBuffer::Resize(int width, int height) {
  width_ = width > 0 ? width : 0;
  height_ = height > 0 ? height : 0;
  bytesPerLine_ = (width_ * 3 + 3) / 4 * 4;
  // The same size again keeps the block as it is: a render per frame need not touch it twice.
  bytes_.resize(static_cast<std::size_t>(bytesPerLine_) * height_);
  MarkChanged(0, 0, width_ - 1, height_ - 1);
}

PixelRect ImageBuffer::TakeChanged() {
  PixelRect changed;
  if (changedLeft_ <= changedRight_ && changedTop_ <= changedBottom_)
    changed = {changedLeft_, changedTop_, changedRight_ - changedLeft_ + 1,
               changedBottom_ - changedTop_ + 1};
  changedLeft_ = changedTop_ = kNoneMarked;
  changedRight_ = changedBottom_ = -1;
  return changed;
}

}  // namespace graph3d
