#include "page_block.h"

#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace graph3d {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Half a huge page: a block this large fills most of one.
constexpr std::size_t kHugeEnough = kHugePage / 2;

std::uint8_t* Allocate(std::size_t size) {
  void* bytes = nullptr;
  if (size >= kHugeEnough) {
    const std::size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
    bytes = std::aligned_alloc(kHugePage, rounded);
#if defined(MADV_HUGEPAGE)
    // Only advice: where huge pages are off, the block has ordinary pages.
    if (bytes != nullptr) madvise(bytes, rounded, MADV_HUGEPAGE);
#endif
  } else {
    bytes = std::malloc(size > 0 ? size : 1);
  }
  if (bytes == nullptr) throw std::bad_alloc();
  return static_cast<std::uint8_t*>(bytes);
}

}  // namespace

PageBlock::PageBlock(std::size_t size) : bytes_(Allocate(size)), size_(size) {}

PageBlock::PageBlock(const PageBlock& other) : PageBlock(other.size_) {
  if (size_ > 0) std::memcpy(bytes_.get(), other.bytes_.get(), size_);
}

PageBlock& PageBlock::operator=(const PageBlock& other) {
  if (this != &other) *this = PageBlock(other);
  return *this;
}

}  // namespace graph3d
