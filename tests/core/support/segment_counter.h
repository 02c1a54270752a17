// A drawer that draws nothing and counts the segments of every curve the run completes.
#pragma once

#include <cstddef>

#include "plot_run.h"

namespace graph3d {

class SegmentCounter final : public CurveDrawer {
 public:
  std::size_t segments = 0;
  void DrawCurve(TDraw3D&, const TCurve&, int count) override {
    if (count > 1) segments += static_cast<std::size_t>(count - 1);
  }
};

}  // namespace graph3d
