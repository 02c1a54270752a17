// A block of memory as large as a picture, on as few pages as the system allows: a block of a
// megabyte or more is asked for on huge pages, so that filling it costs a page fault or two
// rather than hundreds (each one costs microseconds, and a render touches the block once).
// The contents are undefined until written. Copies copy the contents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace graph3d {

class PageBlock {
 public:
  PageBlock() = default;
  explicit PageBlock(std::size_t size);
  PageBlock(const PageBlock& other);
  PageBlock& operator=(const PageBlock& other);
  PageBlock(PageBlock&& other) noexcept = default;
  PageBlock& operator=(PageBlock&& other) noexcept = default;

  std::uint8_t* data() { return bytes_.get(); }
  const std::uint8_t* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }

 private:
  struct Free {
    void operator()(std::uint8_t* bytes) const { std::free(bytes); }
  };
  std::unique_ptr<std::uint8_t[], Free> bytes_;
  std::size_t size_ = 0;
};

}  // namespace graph3d
