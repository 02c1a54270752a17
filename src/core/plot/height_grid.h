// The heights of one function over a run's grid: evaluated curve by curve in run order, in
// parallel over the machine's cores, and kept between runs while the function text, the domain,
// the mesh and the values of the variables other than x and y stay the same. A frame that only
// turns, zooms, resizes or restyles the view then only projects and draws.
//
// The heights and the first failure (an error text or a fault, with its curve and point) are
// those of evaluating the points one after another: each point is evaluated on its own, and
// curves after a failure are never taken.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "draw_state.h"
#include "expression.h"
#include "eye_triangles.h"
#include "float_fault.h"

namespace graph3d {

// How runs evaluate their grids.
struct GridSettings {
  // Keep grids between runs.
  bool Cache = true;
  // Threads that evaluate a grid; 0 for one per core. With 1 and no cache a run evaluates point
  // by point as it draws, as it always did.
  int Threads = 0;
};

// The settings the environment asks for: GRAPH3D_GRID=off turns the cache and the threads off,
// GRAPH3D_GRID_THREADS=N sets the threads. Read once.
GridSettings GridSettingsFromEnvironment();

// What a grid's heights depend on, besides the program compiled from Function.
struct GridKey {
  std::string Function;
  std::array<double, 4> Bounds{};  // BoundX1, BoundX2, BoundY1, BoundY2
  std::array<double, 2> Steps{};   // StepX, StepY
  // Z, K, T, R, S, N: the variables a function may read besides x and y.
  std::array<double, 6> Variables{};

  static GridKey Of(const TDraw3D& draw, const std::string& function, double boundX1,
                    double boundX2, double boundY1, double boundY2);
  // Bit for bit: -0 and 0 may give other heights, and a not-a-number bound is still a key.
  bool operator==(const GridKey& other) const;
  bool SameVariables(const TDraw3D& draw) const;
};

// The first point of the grid that failed, in run order.
struct GridFailure {
  int Curve = -1;
  int Point = -1;
  const char* Error = nullptr;  // an evaluation error text, or null for a fault
  int FailedItem = -1;
  FaultKind Fault = FaultKind::Overflow;
};

class HeightGrid {
 public:
  // The grid the run will walk: x from BoundX1 and y from BoundY1, each advanced by its step
  // while it stays within its upper bound, as the run advances them. Null when advancing
  // faults: the run then meets that fault itself, point by point. The program must have
  // converted without an error.
  static std::unique_ptr<HeightGrid> Create(const GridKey& key, const TPostfixProgram& program,
                                            int threads);
  ~HeightGrid();
  HeightGrid(const HeightGrid&) = delete;
  HeightGrid& operator=(const HeightGrid&) = delete;

  const GridKey& Key() const { return key_; }
  int Curves() const { return static_cast<int>(xs_.size()); }
  int Points() const { return static_cast<int>(ys_.size()); }
  double X(int curve) const { return xs_[curve]; }
  double Y(int point) const { return ys_[point]; }
  // Where advancing past the last x, or the last y, leaves the variable, as the run's walk
  // leaves it.
  double BeyondX() const { return beyondX_; }
  double BeyondY() const { return beyondY_; }

  // Waits until the curve of constant x number `curve` is evaluated, evaluating here the curves
  // no thread has taken yet, in run order, and returns how many of its points come before the
  // first failure (Points() when none does). A curve after the first failure is never
  // evaluated: 0.
  int WaitCurve(int curve) {
    const int known = evaluated_[curve].load(std::memory_order_acquire);
    return known >= 0 ? known : WaitForCurve(curve);
  }
  // Waits for every curve.
  void WaitAll();
  // Waits for every curve; whether none fails. Once true it stays so.
  bool AllEvaluated();
  double Height(int curve, int point) const {
    return heights_[static_cast<std::size_t>(curve) * ys_.size() + point];
  }
  // Once WaitCurve has reached it.
  const GridFailure& Failure() const { return failure_; }

  // The hidden lines' surface of this grid as a run walked it, and where the walk left x and
  // y: walking the kept heights again gives the same, so a run lends it to the next rather
  // than each frame walking and copying the whole grid.
  struct WalkedSurface {
    SurfaceGrid Grid;
    double EndX = 0.0;
    double EndY = 0.0;
  };
  // The surface last given back, taken out: nested runs each take their own.
  std::optional<WalkedSurface> TakeSurface();
  void KeepSurface(WalkedSurface surface);

 private:
  HeightGrid(const GridKey& key, const TPostfixProgram& program);
  int WaitForCurve(int curve);
  void Evaluate(int curve);
  void Work();

  GridKey key_;
  TPostfixProgram program_;
  std::unique_ptr<TDraw3D> variables_;  // the variables besides x and y
  std::vector<double> xs_;
  std::vector<double> ys_;
  double beyondX_ = 0.0;
  double beyondY_ = 0.0;
  std::atomic<bool> allEvaluated_{false};
  std::vector<double> heights_;
  // Per curve: points before its first failure, or -1 while it is not evaluated.
  std::unique_ptr<std::atomic<int>[]> evaluated_;
  std::atomic<int> nextCurve_{0};
  std::atomic<int> failedCurve_;  // the earliest curve known to fail; Curves() for none
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::condition_variable curveDone_;
  GridFailure failure_;
  std::vector<std::thread> workers_;
  std::mutex surfaceMutex_;
  std::optional<WalkedSurface> surface_;
};

// Grids kept between runs, one per function and its key, the most recently used few. Used from
// one thread at a time.
class GridCache {
 public:
  // The grid for key: the kept one, or a new one that settings say whether to keep. Null when
  // the grid cannot be laid out (see HeightGrid::Create).
  std::shared_ptr<HeightGrid> Find(const GridKey& key, const TPostfixProgram& program,
                                   const GridSettings& settings);
  void Clear();

 private:
  static constexpr std::size_t kKept = 8;
  std::mutex mutex_;
  std::vector<std::shared_ptr<HeightGrid>> grids_;  // most recently used first
};

// The process's cache, shared by every run.
GridCache& SharedGridCache();

}  // namespace graph3d
