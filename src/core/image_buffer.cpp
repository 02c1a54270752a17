#include "image_buffer.h"

namespace graph3d {

void ImageBuffer::Resize(int width, int height) {
  width_ = width > 0 ? width : 0;
  height_ = height > 0 ? height : 0;
  bytesPerLine_ = (width_ * 3 + 3) / 4 * 4;
  bytes_.assign(static_cast<std::size_t>(bytesPerLine_) * height_, 0);
}

}  // namespace graph3d
