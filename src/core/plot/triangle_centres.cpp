/*
 * Finds the first and last pixel centre inside a triangle on each row of a box, testing four
 * centres at a time. Each edge gives a row one bit per centre, and the bits left after all three
 * edges mark the run. The box is at most 32 centres wide, so that a row fits one 32-bit word.
 */
#include "triangle_centres.h"

#include <bit>
#include <cstdint>

#include "double_lanes.h"

namespace graph3d {

GRAPH3D_WIDE_LANES void TriangleCentres::RunsInLanes(int top, int bottom, int left, int right,
                                                     int* first, int* last) const {
  using Mask4 = decltype(Doubles4{} < Doubles4{});
  constexpr int kGroups = kLaneRowWidth / 4;
  const int groups = (right - left) / 4 + 1;
  // Each edge's part of At that depends on x alone, per group of four centres.
  Doubles4 across[3][kGroups];
  for (int k = 0; k < 3; ++k)
    for (int g = 0; g < groups; ++g) {
      const double x = left + 4 * g;
      const Doubles4 xs = Doubles4{x, x + 1.0, x + 2.0, x + 3.0};
      across[k][g] = edges_[k].DeltaY * (xs - edges_[k].StartX);
    }
  // Clears the lanes past right in the last group: 5 centres give 0x1f. A full 32 is set apart
  // because shifting by 32 is undefined.
  const std::uint32_t inBox = right - left == 31 ? ~0u : (1u << (right - left + 1)) - 1;
  for (int y = top; y <= bottom; ++y) {
    std::uint32_t inside = inBox;
    for (int k = 0; k < 3; ++k) {
      const CentreEdge& edge = edges_[k];
      const double down = edge.DeltaX * (y - edge.StartY);
      // Subtracting 1 sets every bit of a lane, making it a mask.
      const Mask4 topLeft = Mask4{} - (edge.TopLeft ? 1 : 0);
      std::uint32_t holds = 0;
      for (int g = 0; g < groups; ++g) {
        const Doubles4 w = edge.Sign * (down - across[k][g]);
        const Mask4 held = (w > 0.0) | ((w == 0.0) & topLeft);
#if defined(__x86_64__)
        const auto bits = static_cast<std::uint32_t>(
            __builtin_ia32_movmskpd256(reinterpret_cast<Doubles4>(held)));
#else
        std::uint32_t bits = 0;
        for (int lane = 0; lane < 4; ++lane)
          bits |= static_cast<std::uint32_t>(held[lane] & 1) << lane;
#endif
        holds |= bits << (4 * g);
      }
      inside &= holds;
    }
    const int row = y - top;
    // An empty row gets first above last. Otherwise, with left 40, bits 0110 give 41 and 42.
    if (inside == 0) {
      first[row] = 1;
      last[row] = 0;
    } else {
      first[row] = left + std::countr_zero(inside);
      last[row] = left + 31 - std::countl_zero(inside);
    }
  }
}

}  // namespace graph3d
