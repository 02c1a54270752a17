#include "image_buffer.h"

namespace graph3d {

void ImageBuffer::Resize(int width, int height) {
  width_ = width > 0 ? width : 0;
  height_ = height > 0 ? height : 0;
  bytesPerLine_ = (width_ * 3 + 3) / 4 * 4;
  // The same size again keeps the block as it is: a render per frame need not touch it twice.
  bytes_.resize(static_cast<std::size_t>(bytesPerLine_) * height_);
}

}  // namespace graph3d
