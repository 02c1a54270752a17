#include "page_block.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace graph3d {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Half a huge page: a block this large fills most of one.
constexpr std::size_t kHugeEnough = kHugePage / 2;
// Smaller blocks are kept too, down to this size: the allocator gives such a block's pages back
// to the system when it is freed, and the next frame would fault them in again. A helper
// thread's allocator trims its heap even below the usual threshold: a chunk's vertices at mesh
// 80 (a tenth of a megabyte) cost four functions some 260 faults a frame.
constexpr std::size_t kKeptEnough = std::size_t{1} << 16;

// Blocks given up, for the next that fits; each is kHugePage aligned, its capacity a multiple.
constexpr std::size_t kMaxKeptBlocks = 24;
struct KeptBlock {
  std::uint8_t* Bytes;
  std::size_t Capacity;
};
struct KeptBlocks {
  // Room for all of them now: keeping one never allocates.
  KeptBlocks() { Blocks.reserve(kMaxKeptBlocks); }
  std::mutex Mutex;
  std::vector<KeptBlock> Blocks;
  std::size_t Bytes = 0;
};
// Never destroyed: a block may be given up by a static's destructor at exit.
KeptBlocks& Kept() {
  static auto* blocks = new KeptBlocks;
  return *blocks;
}

std::size_t Rounded(std::size_t size) {
  return size >= kHugeEnough ? (size + kHugePage - 1) / kHugePage * kHugePage : size;
}

// The smallest kept block that holds size, or null.
std::uint8_t* TakeKept(std::size_t size, std::size_t& capacity) {
  KeptBlocks& pool = Kept();
  const std::lock_guard<std::mutex> lock(pool.Mutex);
  std::vector<KeptBlock>& kept = pool.Blocks;
  auto best = kept.end();
  for (auto it = kept.begin(); it != kept.end(); ++it)
    if (it->Capacity >= size && (best == kept.end() || it->Capacity < best->Capacity)) best = it;
  // A much larger block stays for a larger picture.
  if (best == kept.end() || best->Capacity > 2 * Rounded(size)) return nullptr;
  std::uint8_t* bytes = best->Bytes;
  capacity = best->Capacity;
  pool.Bytes -= capacity;
  kept.erase(best);
  return bytes;
}

// False when the block is not kept: the caller frees it.
bool Keep(std::uint8_t* bytes, std::size_t capacity) {
  if (capacity < kKeptEnough || capacity > kMaxKeptBytes) return false;
  KeptBlocks& pool = Kept();
  const std::lock_guard<std::mutex> lock(pool.Mutex);
  std::vector<KeptBlock>& kept = pool.Blocks;
  while (!kept.empty() &&
         (kept.size() >= kMaxKeptBlocks || pool.Bytes + capacity > kMaxKeptBytes)) {
    // The oldest goes first.
    std::free(kept.front().Bytes);
    pool.Bytes -= kept.front().Capacity;
    kept.erase(kept.begin());
  }
  kept.push_back({bytes, capacity});
  pool.Bytes += capacity;
  return true;
}

std::uint8_t* Allocate(std::size_t size, std::size_t& capacity) {
  if (size >= kKeptEnough)
    if (std::uint8_t* bytes = TakeKept(size, capacity)) return bytes;
  void* bytes = nullptr;
  capacity = Rounded(size > 0 ? size : 1);
  if (size >= kHugeEnough) {
    const std::size_t rounded = capacity;
    bytes = std::aligned_alloc(kHugePage, rounded);
#if defined(MADV_HUGEPAGE)
    // Only advice: where huge pages are off, the block has ordinary pages.
    if (bytes != nullptr) madvise(bytes, rounded, MADV_HUGEPAGE);
#endif
  } else {
    bytes = std::malloc(capacity);
  }
  if (bytes == nullptr) throw std::bad_alloc();
  return static_cast<std::uint8_t*>(bytes);
}

}  // namespace

PageBlock::PageBlock(std::size_t size) : size_(size) {
  std::size_t capacity = 0;
  bytes_.reset(Allocate(size, capacity));
  capacity_ = capacity;
}

PageBlock::~PageBlock() {
  GiveUp();
}

PageBlock& PageBlock::operator=(PageBlock&& other) noexcept {
  if (this != &other) {
    GiveUp();
    bytes_ = std::move(other.bytes_);
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.size_ = other.capacity_ = 0;
  }
  return *this;
}

void PageBlock::GiveUp() {
  if (bytes_ != nullptr && Keep(bytes_.get(), capacity_)) static_cast<void>(bytes_.release());
  bytes_.reset();
  size_ = capacity_ = 0;
}

PageBlock::PageBlock(const PageBlock& other) : PageBlock(other.size_) {
  if (size_ > 0) std::memcpy(bytes_.get(), other.bytes_.get(), size_);
}

PageBlock& PageBlock::operator=(const PageBlock& other) {
  if (this != &other) *this = PageBlock(other);
  return *this;
}

}  // namespace graph3d
