/*
 * Lays out a grid's x and y values up front, then fills in the heights one curve at a time, each
 * curve being one x with all the y values. Workers and the thread that asks for a curve claim
 * numbers from one shared counter, so claims go out in run order. A finished curve publishes how
 * many of its points succeeded, and waiters go by that count; the earliest failure is recorded
 * under the same mutex. A cache in front hands out shared grids, so a later run with an equal key
 * finds heights already evaluated or under way.
 */
#include "height_grid.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "parallel_chunks.h"

namespace graph3d {
namespace {

template <std::size_t N>
bool SameBits(const std::array<double, N>& a, const std::array<double, N>& b) {
  // The qualified name is needed: plain SameBits would find this template first, and it takes only
  // arrays.
  for (std::size_t i = 0; i < N; ++i)
    if (!graph3d::SameBits(a[i], b[i])) return false;
  return true;
}

// The order is a contract with the HeightGrid constructor, which reads the values back by index.
std::array<double, 6> VariablesOf(const TDraw3D& draw) {
  return {draw.VarZ, draw.VarK, draw.VarT, draw.VarR, draw.VarS, draw.VarN};
}

// The values a loop variable of the run takes: from lower, advanced by step (rounding
// accumulates, as in the run) while it stays within upper, at least once and at most limit times;
// beyond is where the last advance leaves it. Advancing faults where the run's advancing would.
std::vector<double> RunValues(double lower, double upper, double step, int limit, double& beyond) {
  std::vector<double> values;
  double value = lower;
  // From 0 to 1 by 0.25 this gives 0, 0.25, 0.5, 0.75 and 1, with 1.25 left in beyond. A lower
  // bound already above upper still gives one value, so a grid is never empty.
  do {
    values.push_back(value);
    value = StoreDouble(static_cast<long double>(value) + step);
  } while (value <= upper && static_cast<int>(values.size()) < limit);
  beyond = value;
  return values;
}

}  // namespace

GridSettings GridSettingsFromEnvironment() {
  static const GridSettings settings = [] {
    GridSettings read;
    if (const char* grid = std::getenv("GRAPH3D_GRID");
        grid != nullptr && std::string_view(grid) == "off")
      read = {.Cache = false, .Threads = 1};
    // Read after GRAPH3D_GRID, so it overrides the single thread that "off" sets while the cache
    // stays off. Text that is no number reads as 0, one thread per core; 300 becomes 256.
    if (const char* threads = std::getenv("GRAPH3D_GRID_THREADS"); threads != nullptr)
      read.Threads = std::clamp(std::atoi(threads), 0, 256);
    return read;
  }();
  return settings;
}

GridKey GridKey::Of(const TDraw3D& draw, const std::string& function, double boundX1,
                    double boundX2, double boundY1, double boundY2) {
  GridKey key;
  key.Function = function;
  key.Bounds = {boundX1, boundX2, boundY1, boundY2};
  key.Steps = {draw.StepX, draw.StepY};
  key.Variables = VariablesOf(draw);
  return key;
}

bool GridKey::operator==(const GridKey& other) const {
  return Function == other.Function && SameBits(Bounds, other.Bounds) &&
         SameBits(Steps, other.Steps) && SameBits(Variables, other.Variables);
}

bool GridKey::SameVariables(const TDraw3D& draw) const {
  return SameBits(Variables, VariablesOf(draw));
}

HeightGrid::HeightGrid(const GridKey& key, const TPostfixProgram& program)
    : key_(key), program_(program), variables_(std::make_unique<TDraw3D>()) {
  variables_->VarZ = key.Variables[0];
  variables_->VarK = key.Variables[1];
  variables_->VarT = key.Variables[2];
  variables_->VarR = key.Variables[3];
  variables_->VarS = key.Variables[4];
  variables_->VarN = key.Variables[5];
}

std::unique_ptr<HeightGrid> HeightGrid::Create(const GridKey& key, const TPostfixProgram& program,
                                               int threads) {
  std::unique_ptr<HeightGrid> grid(new HeightGrid(key, program));
  try {
    grid->xs_ =
        RunValues(key.Bounds[0], key.Bounds[1], key.Steps[0], kCurveCapacity, grid->beyondX_);
    grid->ys_ =
        RunValues(key.Bounds[2], key.Bounds[3], key.Steps[1], kCurveCapacity, grid->beyondY_);
  } catch (const FloatFault&) {
    return nullptr;
  }
  const int curves = grid->Curves();
  // One flat block, point p of curve c at c * Points() + p. It gets its full size before a worker
  // starts, so threads can write their own rows without the block moving.
  grid->heights_.resize(static_cast<std::size_t>(curves) * grid->ys_.size());
  grid->evaluated_ = std::make_unique<std::atomic<int>[]>(static_cast<std::size_t>(curves));
  for (int curve = 0; curve < curves; ++curve)
    grid->evaluated_[curve].store(-1, std::memory_order_relaxed);
  // One past the last curve stands for no failure, so any failing curve compares as earlier.
  grid->failedCurve_.store(curves, std::memory_order_relaxed);

  threads = UsableThreads(threads);
  threads = std::min(threads, curves);
  // One thread is the run's own: it evaluates curves while it waits for the one it draws next.
  for (int i = 1; i < threads; ++i)
    grid->workers_.emplace_back([raw = grid.get()] { raw->Work(); });
  return grid;
}

std::optional<HeightGrid::WalkedSurface> HeightGrid::TakeSurface() {
  const std::lock_guard<std::mutex> lock(surfaceMutex_);
  std::optional<WalkedSurface> taken = std::move(surface_);
  // Moving out of an optional leaves it engaged, so without the reset the next taker would get an
  // emptied surface.
  surface_.reset();
  return taken;
}

void HeightGrid::KeepSurface(WalkedSurface surface) {
  const std::lock_guard<std::mutex> lock(surfaceMutex_);
  surface_ = std::move(surface);
}

HeightGrid::~HeightGrid() {
  // Workers look at this between curves, so each join waits for at most the curve in hand. They
  // use this object's members and must end before those go.
  stopping_.store(true);
  for (std::thread& worker : workers_)
    worker.join();
}

void HeightGrid::Evaluate(int curve) {
  const int points = Points();
  // A stride of 0 repeats the curve's one x for all its points, while y advances.
  const PointColumns columns{
      .Xs = &xs_[curve], .XStride = 0, .Ys = ys_.data(), .YStride = 1, .Count = points};
  const PointsOutcome outcome = EvaluatePostfixAt(
      *variables_, program_, columns, &heights_[static_cast<std::size_t>(curve) * points]);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Curves can finish out of order: if 7 fails and then 5 does, 5 replaces it; the other way
    // round, 7 is ignored.
    if (outcome.Evaluated < points && curve < failedCurve_.load()) {
      failure_ = {.Curve = curve,
                  .Point = outcome.Evaluated,
                  .Error = outcome.Faulted ? nullptr : outcome.Error,
                  .FailedItem = outcome.FailedItem,
                  .Fault = outcome.Fault};
      failedCurve_.store(curve);
    }
    // Stored after the heights and the failure, so a reader that acquires the count sees both.
    // Holding the mutex keeps the change from slipping between a waiter's check and its sleep.
    evaluated_[curve].store(outcome.Evaluated, std::memory_order_release);
  }
  curveDone_.notify_all();
}

// Curves are claimed in run order, so the one a run waits for is never far off; none after a
// failure is started.
void HeightGrid::Work() {
  while (!stopping_.load(std::memory_order_relaxed)) {
    const int curve = nextCurve_.fetch_add(1);
    // Numbers are claimed in ascending order, so every curve before a failed one is already taken
    // and still finishes; an earlier failure can therefore still come to light.
    if (curve >= Curves() || curve > failedCurve_.load()) return;
    Evaluate(curve);
  }
}

int HeightGrid::WaitForCurve(int curve) {
  if (workers_.empty()) {
    for (int next = nextCurve_.load(); next <= curve && next <= failedCurve_.load(); ++next) {
      Evaluate(next);
      nextCurve_.store(next + 1);
    }
  } else {
    const auto ready = [&] {
      // The second condition ends the wait for a curve that an earlier failure may keep from ever
      // being evaluated.
      return evaluated_[curve].load(std::memory_order_acquire) >= 0 || failedCurve_.load() < curve;
    };
    // Curves not yet taken are evaluated here, the next in run order first; only a curve
    // another thread is still on is waited for.
    while (!ready() && nextCurve_.load() <= failedCurve_.load()) {
      const int next = nextCurve_.fetch_add(1);
      if (next >= Curves() || next > failedCurve_.load()) break;
      Evaluate(next);
    }
    std::unique_lock<std::mutex> lock(mutex_);
    curveDone_.wait(lock, ready);
  }
  // The count is still -1 if an earlier failure ended the wait; the caller gets 0 points.
  return std::max(evaluated_[curve].load(std::memory_order_acquire), 0);
}

void HeightGrid::WaitAll() {
  for (int curve = 0; curve < Curves(); ++curve)
    if (WaitCurve(curve) < Points()) return;
}

bool HeightGrid::AllEvaluated() {
  if (allEvaluated_.load(std::memory_order_acquire)) return true;
  for (int curve = 0; curve < Curves(); ++curve)
    if (WaitCurve(curve) < Points()) return false;
  // Only success is remembered; after a failure the next call walks the counts again, up to the
  // short curve.
  allEvaluated_.store(true, std::memory_order_release);
  return true;
}

std::shared_ptr<HeightGrid> GridCache::Find(const GridKey& key, const TPostfixProgram& program,
                                            const GridSettings& settings) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (settings.Cache) {
    const auto kept = std::find_if(grids_.begin(), grids_.end(),
                                   [&key](const auto& grid) { return grid->Key() == key; });
    if (kept != grids_.end()) {
      // Moves the found grid to the front and keeps the others in order: A, B, C with C found
      // becomes C, A, B.
      std::rotate(grids_.begin(), kept, kept + 1);
      return grids_.front();
    }
  }
  std::shared_ptr<HeightGrid> grid = HeightGrid::Create(key, program, settings.Threads);
  if (grid && settings.Cache) {
    grids_.insert(grids_.begin(), grid);
    // Drops only the cache's reference to the least recently used grid; a run that still holds the
    // grid keeps it alive.
    if (grids_.size() > kKept) grids_.pop_back();
  }
  return grid;
}

void GridCache::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  grids_.clear();
}

GridCache& SharedGridCache() {
  static GridCache cache;
  return cache;
}

}  // namespace graph3d
