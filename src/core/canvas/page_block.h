// A block of memory as large as a picture, on as few pages as the system allows: a block of a
// megabyte or more is asked for on huge pages, so that filling it costs a page fault or two
// rather than hundreds (each one costs microseconds, and a render touches the block once).
// The contents are undefined until written. Copies copy the contents.
//
// A large block given up is kept for the next one that fits in it: the frames of a turning view
// ask for the same depth and fill buffers again and again, and a kept block's pages are already
// there. At most a few blocks and kMaxKeptBytes are kept, for the whole process.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <type_traits>

namespace graph3d {

inline constexpr std::size_t kMaxKeptBytes = std::size_t{192} << 20;

class PageBlock {
 public:
  PageBlock() = default;
  ~PageBlock();
  explicit PageBlock(std::size_t size);
  PageBlock(const PageBlock& other);
  PageBlock& operator=(const PageBlock& other);
  PageBlock(PageBlock&& other) noexcept
      : bytes_(std::move(other.bytes_)), size_(other.size_), capacity_(other.capacity_) {
    other.size_ = other.capacity_ = 0;
  }
  PageBlock& operator=(PageBlock&& other) noexcept;

  std::uint8_t* data() { return bytes_.get(); }
  const std::uint8_t* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }

 private:
  struct Free {
    void operator()(std::uint8_t* bytes) const { std::free(bytes); }
  };
  void GiveUp();

  std::unique_ptr<std::uint8_t[], Free> bytes_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;  // what was allocated, at least size_
};

// count values of a plain type in a PageBlock.
template <class T>
class PageArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  PageArray() = default;
  // The values undefined until written.
  explicit PageArray(std::size_t count) : block_(count * sizeof(T)), count_(count) {}
  PageArray(std::size_t count, T value) : PageArray(count) { std::fill_n(data(), count, value); }

  T* data() { return reinterpret_cast<T*>(block_.data()); }
  const T* data() const { return reinterpret_cast<const T*>(block_.data()); }
  std::size_t size() const { return count_; }
  T& operator[](std::size_t at) { return data()[at]; }
  const T& operator[](std::size_t at) const { return data()[at]; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + count_; }

 private:
  PageBlock block_;
  std::size_t count_ = 0;
};

}  // namespace graph3d
