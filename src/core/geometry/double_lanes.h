// Two doubles at once, in the compiler's vector extension, for the loops that project every
// point of a grid. Plain C++ loops over such arithmetic are not vectorised: a comparison that
// may trap keeps its branch. Each lane rounds exactly as the scalar operation does (there is no
// fused multiply-add on the target), so a lane's result is the scalar code's to the bit.
#pragma once

#include <cstdint>
#include <limits>

namespace graph3d {

using Doubles = double __attribute__((vector_size(16)));
using LaneMask = std::int64_t __attribute__((vector_size(16)));  // all ones where true

inline Doubles Abs(Doubles x) {
  return reinterpret_cast<Doubles>(reinterpret_cast<LaneMask>(x) &
                                   std::numeric_limits<std::int64_t>::max());
}

}  // namespace graph3d
