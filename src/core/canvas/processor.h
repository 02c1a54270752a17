// What the processor offers beyond the baseline the program is built for.
#pragma once

namespace graph3d {

// A rasteriser's per-triangle loop rounds to whole numbers several times a triangle: a dozen
// instructions each on the baseline the program is built for, one with SSE4.1.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define GRAPH3D_FAST_ROUNDING __attribute__((target("sse4.1")))
#else
#define GRAPH3D_FAST_ROUNDING
#endif

// The loops that project every point of a grid take four points at once instead of two with
// AVX2.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define GRAPH3D_WIDE_LANES __attribute__((target("avx2")))
#else
#define GRAPH3D_WIDE_LANES
#endif

// The expression walk multiplies and divides in double where a fused multiply-add's exact error
// shows that the long double would give the same.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define GRAPH3D_FUSED_MULTIPLY_ADD __attribute__((target("fma")))
#else
#define GRAPH3D_FUSED_MULTIPLY_ADD
#endif

// Whether WithFastRounding takes its SSE4.1 copy: the processor has SSE4.1 and the copies have
// not been turned off.
bool FastRounding();
// Whether the projections take their AVX2 copies: the processor has AVX2 and the copies have
// not been turned off.
bool WideLanes();
// Whether the expression walk takes its copy with fused multiply-adds: the processor has them
// and the copies have not been turned off.
bool FusedMultiplyAdd();
// Turns the copies for SSE4.1, AVX2 and FMA off (or on again, where the processor allows), so that
// the tests can compare; either way the pictures are the same.
void AllowProcessorCopies(bool allow);

// always_inline for a lambda: a C++ attribute in that place would belong to its type.
#define GRAPH3D_ALWAYS_INLINE __attribute__((always_inline))

template <class Work>
GRAPH3D_FAST_ROUNDING void RunWithFastRounding(Work& work) {
  work();
}

// Runs work() in a copy compiled for SSE4.1 where FastRounding() allows it. The copy is work's
// own: work's call operator and whatever it calls that rounds must be always_inline, so that
// they are compiled into it, while whatever is not inlined stays code that runs anywhere.
template <class Work>
void WithFastRounding(Work&& work) {
  if (FastRounding())
    RunWithFastRounding(work);
  else
    work();
}

}  // namespace graph3d
