#include "processor.h"

#include <atomic>

namespace graph3d {
namespace {

// Whether the processor has an instruction set extension, named as the compiler names it.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define GRAPH3D_PROCESSOR_HAS(extension) __builtin_cpu_supports(extension)
#else
#define GRAPH3D_PROCESSOR_HAS(extension) false
#endif

std::atomic<bool> allowed{true};

}  // namespace

bool FastRounding() {
  static const bool has = GRAPH3D_PROCESSOR_HAS("sse4.1");
  return has && allowed.load(std::memory_order_relaxed);
}

bool WideLanes() {
  static const bool has = GRAPH3D_PROCESSOR_HAS("avx2");
  return has && allowed.load(std::memory_order_relaxed);
}

bool FusedMultiplyAdd() {
  static const bool has = GRAPH3D_PROCESSOR_HAS("fma");
  return has && allowed.load(std::memory_order_relaxed);
}

void AllowProcessorCopies(bool allow) {
  allowed.store(allow, std::memory_order_relaxed);
}

}  // namespace graph3d
