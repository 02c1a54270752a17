#include "processor.h"

#include <atomic>

namespace graph3d {
namespace {

bool ProcessorRoundsFast() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  return __builtin_cpu_supports("sse4.1");
#else
  return false;
#endif
}

bool ProcessorHasWideLanes() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

std::atomic<bool> allowed{true};

}  // namespace

bool FastRounding() {
  static const bool has = ProcessorRoundsFast();
  return has && allowed.load(std::memory_order_relaxed);
}

bool WideLanes() {
  static const bool has = ProcessorHasWideLanes();
  return has && allowed.load(std::memory_order_relaxed);
}

void AllowProcessorCopies(bool allow) {
  allowed.store(allow, std::memory_order_relaxed);
}

}  // namespace graph3d
