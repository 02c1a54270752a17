// Two doubles at once (or four), in the compiler's vector extension, for the loops that project
// every point of a grid. Plain C++ loops over such arithmetic are not vectorised: a comparison that
// may trap keeps its branch. Each lane rounds exactly as the scalar operation does (there is no
// fused multiply-add on the target), so a lane's result is the scalar code's to the bit.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace graph3d {

// A comparison gives a mask of 64-bit integers in as many lanes, all ones where true.
using Doubles = double __attribute__((vector_size(16)));
// Four, for the copies of those loops compiled for AVX2 (processor.h).
using Doubles4 = double __attribute__((vector_size(32)));

// Always inlined, so that four lanes stay in the registers of a copy compiled for AVX2: no call
// passes them.
// The lanes of the points from `first` on, `count` of them: where fewer are left, the last point
// fills the rest.
template <class Lanes, class Point, class Coordinate>
[[gnu::always_inline]] inline Lanes LanesOf(const Point* points, std::size_t first,
                                            std::size_t count, Coordinate coordinate) {
  constexpr std::size_t kLanes = sizeof(Lanes) / sizeof(double);
  Lanes lanes;
  for (std::size_t lane = 0; lane < kLanes; ++lane)
    lanes[lane] = points[std::min(first + lane, count - 1)].*coordinate;
  return lanes;
}

template <class Lanes>
[[gnu::always_inline]] inline Lanes Abs(Lanes x) {
  using Mask = decltype(x < x);
  return reinterpret_cast<Lanes>(reinterpret_cast<Mask>(x) &
                                 std::numeric_limits<std::int64_t>::max());
}

}  // namespace graph3d
