#include "hidden_lines.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "float_fault.h"
#include "parallel_chunks.h"
#include "projection.h"
#include "raster.h"

namespace graph3d {
namespace {

// Where a segment's visible pixels go: the image, in the pen.
class ImagePixels {
 public:
  struct RowRef {
    std::uint8_t* Pixels;
    std::int32_t Y;
  };
  ImagePixels(TDraw3D& draw, RgbColour pen) : draw_(draw), pen_(pen) {}
  RowRef Row(std::int32_t y) { return {draw_.Image.ScanLine(y), y}; }
  void Write(RowRef row, std::int32_t x) {
    std::uint8_t* pixel = row.Pixels + 3 * static_cast<std::ptrdiff_t>(x);
    pixel[0] = pen_.Blue;
    pixel[1] = pen_.Green;
    pixel[2] = pen_.Red;
  }

 private:
  TDraw3D& draw_;
  RgbColour pen_;
};

// Or a bit per pixel, for a thread that must not write the image while another does.
class MaskPixels {
 public:
  struct RowRef {
    std::size_t First;  // the bit of the row's first pixel
    std::int32_t Y;
  };
  MaskPixels(std::uint64_t* bits, std::int32_t width) : bits_(bits), width_(width) {}
  RowRef Row(std::int32_t y) { return {static_cast<std::size_t>(y) * width_, y}; }
  void Write(RowRef row, std::int32_t x) {
    const std::size_t bit = row.First + static_cast<std::size_t>(x);
    bits_[bit / 64] |= std::uint64_t{1} << (bit % 64);
  }

 private:
  std::uint64_t* bits_;
  std::int32_t width_;
};

// A target that keeps a pixel only where the segment is not behind the surface, and notes the
// runs of kept pixels by their place along the walk.
template <class Pixels>
class VisiblePixelTarget {
 public:
  using RowRef = typename Pixels::RowRef;

  VisiblePixelTarget(Pixels& pixels, const SurfaceDepth& depth, double startKey, double keyStep,
                     std::vector<std::int32_t>* runs)
      : pixels_(pixels), depth_(depth), startKey_(startKey), keyStep_(keyStep), runs_(runs) {}

  RowRef Row(std::int32_t y) { return pixels_.Row(y); }
  void Set(RowRef row, std::int32_t x) {
    const bool visible = depth_.Visible(x, row.Y, startKey_ + keyStep_ * index_);
    if (visible) {
      wrote_ = true;
      pixels_.Write(row, x);
    }
    if (runs_ != nullptr && visible != inRun_) {
      runs_->push_back(visible ? index_ : index_ - 1);
      inRun_ = visible;
    }
    ++index_;
  }
  void Finish() {
    if (runs_ != nullptr && inRun_) runs_->push_back(index_ - 1);
  }
  bool Wrote() const { return wrote_; }

 private:
  Pixels& pixels_;
  const SurfaceDepth& depth_;
  double startKey_;
  double keyStep_;
  std::vector<std::int32_t>* runs_;
  std::int32_t index_ = 0;
  bool inRun_ = false;
  bool wrote_ = false;
};

// How the rasteriser walks a segment: from the left end, a vertical one from the first, in
// Length steps.
struct LineWalk {
  bool Reversed;
  std::int32_t Length;
};
LineWalk WalkOf(TPixelPoint first, TPixelPoint second) {
  return {second.X < first.X, std::max(std::abs(second.X - first.X), std::abs(second.Y - first.Y))};
}

// The segment's pixels that the surface leaves visible, keys interpolated between its ends, with
// their runs noted if asked. Whether any was written.
template <class Pixels>
bool RasterizeVisible(Pixels& pixels, const SurfaceDepth& depth, std::int32_t width,
                      std::int32_t height, TPixelPoint first, TPixelPoint second, double firstKey,
                      double secondKey, std::vector<std::int32_t>* runs) {
  const LineWalk walk = WalkOf(first, second);
  const double startKey = walk.Reversed ? secondKey : firstKey;
  const double endKey = walk.Reversed ? firstKey : secondKey;
  const double keyStep = walk.Length > 0 ? (endKey - startKey) / walk.Length : 0.0;
  VisiblePixelTarget<Pixels> target(pixels, depth, startKey, keyStep, runs);
  RasterizeLine(target, width, height, first, second);
  target.Finish();
  return target.Wrote();
}

// Segments of waiting curves worth a thread of their own.
constexpr std::size_t kSegmentsPerThread = 8192;

}  // namespace

SurfaceDepth::SurfaceDepth(const TDraw3D& draw, std::span<const SurfaceGrid> grids, int threads)
    : triangles_(draw, grids),
      width_(draw.Image.Width()),
      height_(draw.Image.Height()),
      depth_(static_cast<std::size_t>(width_) * height_, 0.0f) {
  // The depths of the threads beside this one, each made and cleared by its own thread when it
  // takes its first strips; one that took none has none.
  std::vector<PageArray<float>> others;
  for (const SurfaceGrid& grid : grids) {
    const std::size_t strips = EyeTriangles::Strips(grid);
    const std::size_t minStrips = StripsPerThread(grid.Points.size(), strips);
    const std::size_t chunks = ChunkCount(strips, threads, minStrips);
    if (others.size() + 1 < chunks) others.resize(chunks - 1);
    ForEachSpreadChunk(
        strips, threads, minStrips, [&](std::size_t chunk, std::size_t first, std::size_t end) {
          if (chunk > 0 && others[chunk - 1].size() == 0)
            others[chunk - 1] = PageArray<float>(depth_.size(), 0.0f);
          float* depths = chunk == 0 ? Depths() : others[chunk - 1].data();
          triangles_.EachTriangle(
              grid, first, end,
              [&](const EyeTriangles::Vertex& a, const EyeTriangles::Vertex& b,
                  const EyeTriangles::Vertex& c, EyeTriangles::Place) GRAPH3D_ALWAYS_INLINE {
                // Before any division: most cells of a fine mesh hold no pixel centre.
                CentreBox box;
                if (CentresInBox(a, b, c, width_, height_, box))
                  FillTriangle(depths, width_, box, a, b, c, [](int, int, int) {});
              });
        });
  }
  // The nearest is the nearest whichever thread found it. With one thread there is nothing to
  // merge, and no helper to wake.
  if (others.empty()) return;
  float* depths = Depths();
  ForEachChunk(depth_.size(), threads, kPixelsPerThread,
               [&](std::size_t, std::size_t begin, std::size_t end) {
                 for (const PageArray<float>& other : others) {
                   if (other.size() == 0) continue;
                   for (std::size_t k = begin; k < end; ++k)
                     depths[k] = std::max(depths[k], other[k]);
                 }
               });
}

SurfaceDepth::SurfaceDepth(const TDraw3D& draw, std::span<const SurfaceGrid> grids, Unfilled)
    : triangles_(draw, grids),
      width_(draw.Image.Width()),
      height_(draw.Image.Height()),
      depth_(static_cast<std::size_t>(width_) * height_) {}

double SurfaceDepth::Key(TPoint3D p) const {
  const UncheckedProjection& projection = triangles_.Projection();
  // An eye on the picture plane: there is no depth to speak of, and nothing hides.
  if (!projection.Parallel() && !(projection.PlaneDistance() > 0.0)) return 1.0;
  // Two per segment: the pixel InFront would also compute is not wanted here.
  const double key = triangles_.KeyOf(p);
  return key > 0.0 ? key : 0.0;
}

bool SurfaceDepth::Hides(TPoint3D p) const {
  EyeTriangles::Vertex v;
  if (!triangles_.SeesAnything() || !triangles_.InFront(p, v)) return false;
  if (!(v.Key > 0.0)) return false;
  const double x = std::nearbyint(v.X);
  const double y = std::nearbyint(v.Y);
  if (!(x >= 0.0 && x < width_ && y >= 0.0 && y < height_)) return false;
  return !Visible(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), v.Key);
}

SurfacePointProjections::SurfacePointProjections(const TDraw3D& draw,
                                                 std::span<const SurfaceGrid> grids,
                                                 const SurfaceDepth& depth, int threads)
    : grids_(grids) {
  known_.reserve(grids.size());
  const QuickPixels quick(draw);
  for (const SurfaceGrid& grid : grids) {
    PageArray<Known>& known = known_.emplace_back(grid.Points.size());
    ForEachChunk(grid.Points.size(), threads, kPointsPerThread,
                 [&](std::size_t, std::size_t begin, std::size_t end) {
                   constexpr std::size_t kBlock = 256;
                   TPixelPoint pixels[kBlock];
                   bool sure[kBlock];
                   for (std::size_t start = begin; start < end; start += kBlock) {
                     const std::size_t count = std::min(kBlock, end - start);
                     quick.Project({&grid.Points[start], count}, pixels, sure);
                     for (std::size_t k = start; k < start + count; ++k) {
                       Known& entry = known[k];
                       const TPoint3D p = grid.Points[k];
                       entry.Key = depth.Key(p);
                       entry.Valid = true;
                       if (sure[k - start]) {
                         entry.Pixel = pixels[k - start];
                         continue;
                       }
                       try {
                         entry.Pixel = ProjectOnePoint(draw, p).Pixel;
                       } catch (const FloatFault&) {
                         entry.Valid = false;
                       }
                     }
                   }
                 });
    allValid_.push_back(
        std::all_of(known.begin(), known.end(), [](const Known& entry) { return entry.Valid; }));
  }
}

std::optional<SurfacePointProjections::GridLine> SurfacePointProjections::LineOf(
    const TCurve& points, int count) const {
  Hint hint;
  if (count < 2 || Find(points[0], hint) == nullptr || !allValid_[hint.Grid]) return std::nullopt;
  const SurfaceGrid& surface = grids_[hint.Grid];
  if (hint.Point == 0 && count <= surface.Counts[hint.Curve] &&
      std::memcmp(&points[0], &surface.Points[surface.Starts[hint.Curve]],
                  count * sizeof(TPoint3D)) == 0)
    return GridLine{hint.Grid, hint.Curve, count, false};
  if (hint.Curve != 0) return std::nullopt;
  if (const TPoint3D* across = surface.Across(hint.Point)) {
    if (count > static_cast<int>(surface.Counts.size()) ||
        std::memcmp(&points[0], across, count * sizeof(TPoint3D)) != 0)
      return std::nullopt;
    return GridLine{hint.Grid, hint.Point, count, true};
  }
  for (int k = 1; k < count; ++k) {
    const TPoint3D* point = surface.At(k, hint.Point);
    if (point == nullptr || !SameBits(*point, points[k])) return std::nullopt;
  }
  return GridLine{hint.Grid, hint.Point, count, true};
}

const SurfacePointProjections::Known* SurfacePointProjections::At(std::size_t grid, int curve,
                                                                  int point, TPoint3D p) const {
  const SurfaceGrid& surface = grids_[grid];
  if (curve < 0 || curve >= static_cast<int>(surface.Counts.size()) || point < 0 ||
      point >= surface.Counts[curve])
    return nullptr;
  const std::size_t index = surface.Starts[curve] + point;
  if (!SameBits(surface.Points[index], p) || !known_[grid][index].Valid) return nullptr;
  return &known_[grid][index];
}

// The curves' x and the points' y never decrease along a grid: the walk only adds its steps.
const SurfacePointProjections::Known* SurfacePointProjections::Search(std::size_t grid, TPoint3D p,
                                                                      Hint& hint) const {
  const SurfaceGrid& surface = grids_[grid];
  int low = 0;
  int high = static_cast<int>(surface.Counts.size());
  while (low < high) {
    const int middle = low + (high - low) / 2;
    const TPoint3D* first = surface.At(middle, 0);
    if (first != nullptr && first->X < p.X)
      low = middle + 1;
    else
      high = middle;
  }
  const int curve = low;
  if (curve >= static_cast<int>(surface.Counts.size())) return nullptr;
  const TPoint3D* points = surface.At(curve, 0);
  if (points == nullptr) return nullptr;
  const int point =
      static_cast<int>(std::lower_bound(points, points + surface.Counts[curve], p.Y,
                                        [](const TPoint3D& q, double y) { return q.Y < y; }) -
                       points);
  const Known* known = At(grid, curve, point, p);
  if (known != nullptr) hint = {grid, curve, point, hint.Across};
  return known;
}

const SurfacePointProjections::Known* SurfacePointProjections::Find(TPoint3D p, Hint& hint) const {
  if (hint.Grid < grids_.size()) {
    // Along the curve the last step followed first, then across it.
    for (const bool across : {hint.Across, !hint.Across}) {
      const int curve = hint.Curve + (across ? 1 : 0);
      const int point = hint.Point + (across ? 0 : 1);
      if (const Known* known = At(hint.Grid, curve, point, p)) {
        hint.Curve = curve;
        hint.Point = point;
        hint.Across = across;
        return known;
      }
    }
    if (const Known* known = Search(hint.Grid, p, hint)) return known;
  }
  for (std::size_t grid = 0; grid < grids_.size(); ++grid)
    if (grid != hint.Grid)
      if (const Known* known = Search(grid, p, hint)) return known;
  return nullptr;
}

const SurfaceDepth& HiddenLineDrawer::DepthFor(const TDraw3D& draw) {
  if (!depth_ || !depth_->Matches(draw)) {
    points_.reset();
    depth_.emplace(draw, grids_, threads_);
  }
  return *depth_;
}

template <class Visit>
void HiddenLineDrawer::WalkKnownSegments(const TDraw3D& draw, const SurfaceDepth& depth,
                                         const TCurve& points, int count, Visit&& visit) {
  const int usable = UsablePoints(count);
  if (usable < 2) return;
  if (!points_) points_.emplace(draw, grids_, depth, threads_);
  SurfacePointProjections::Hint hint;
  const auto known = [&](int k) { return points_->Find(points[k], hint); };
  // A known point projects without a fault: only its plane position may still be wanted.
  const auto project = [&](const SurfacePointProjections::Known* found, TPoint3D p) {
    if (found == nullptr) return ProjectOnePoint(draw, p);
    ProjectedPoint point;
    point.Pixel = found->Pixel;
    if (report_ != nullptr) point.Plane = PlanePosition(draw, p);
    return point;
  };
  ProjectedSegment segment;
  double firstKey = 0.0;
  double secondKey = 0.0;
  {
    const SurfacePointProjections::Known* first = known(0);
    const SurfacePointProjections::Known* second = known(1);
    // Projected here, the unknown end faults as it would beside the known one.
    if (first == nullptr && second == nullptr) {
      segment = ProjectSegment(draw, points[0], points[1]);
    } else {
      segment.First = project(first, points[0]);
      segment.Second = project(second, points[1]);
    }
    firstKey = first != nullptr ? first->Key : depth.Key(points[0]);
    secondKey = second != nullptr ? second->Key : depth.Key(points[1]);
  }
  visit(static_cast<const ProjectedSegment&>(segment), firstKey, secondKey);
  for (int k = 1; k + 1 < usable; ++k) {
    segment.First = segment.Second;
    firstKey = secondKey;
    const SurfacePointProjections::Known* next = known(k + 1);
    segment.Second = project(next, points[k + 1]);
    secondKey = next != nullptr ? next->Key : depth.Key(points[k + 1]);
    visit(static_cast<const ProjectedSegment&>(segment), firstKey, secondKey);
  }
}

void HiddenLineDrawer::DrawCurve(TDraw3D& draw, const TCurve& points, int count) {
  if (report_ != nullptr) report_->BeginVisibleCurve(draw);
  const RgbColour pen{draw.PenRed, draw.PenGreen, draw.PenBlue};
  // The waiting curves were seen in their view and pen.
  if (!waiting_.empty() &&
      (pen != waitingPen_ || !depth_->Matches(draw) || !draw.Image.WholeChanged()))
    Flush(draw);
  const SurfaceDepth& depth = DepthFor(draw);
  if (defer_ && report_ == nullptr && draw.Image.WholeChanged()) {
    if (!points_) points_.emplace(draw, grids_, depth, threads_);
    if (const auto line = points_->LineOf(points, UsablePoints(count))) {
      waitingPen_ = pen;
      waiting_.push_back(*line);
      return;
    }
    Flush(draw);
  }
  // As DrawPolyline: a fault while projecting ends the chain, the segments before it drawn.
  WalkKnownSegments(draw, depth, points, count,
                    [&](const ProjectedSegment& segment, double firstKey, double secondKey) {
                      if (!SegmentInsideImage(draw, segment)) return;
                      if (!(firstKey > 0.0) || !(secondKey > 0.0)) return;
                      DrawVisiblePixels(draw, segment, firstKey, secondKey);
                    });
}

void HiddenLineDrawer::DrawVisiblePixels(TDraw3D& draw, const ProjectedSegment& segment,
                                         double firstKey, double secondKey) {
  const TPixelPoint first = segment.First.Pixel;
  const TPixelPoint second = segment.Second.Pixel;
  runs_.clear();
  ImagePixels pixels(draw, {draw.PenRed, draw.PenGreen, draw.PenBlue});
  const bool wrote =
      RasterizeVisible(pixels, *depth_, draw.Image.Width(), draw.Image.Height(), first, second,
                       firstKey, secondKey, report_ != nullptr ? &runs_ : nullptr);
  // A window repaints only what was marked; a wholly hidden segment changed nothing.
  if (wrote) draw.Image.MarkChanged(first.X, first.Y, second.X, second.Y);
  if (report_ != nullptr) {
    const LineWalk walk = WalkOf(first, second);
    ReportVisibleParts(draw, segment, walk.Length, walk.Reversed);
  }
}

// The first chunk's curves go straight into the image; the others' into masks of their own,
// laid over it after. The image is wholly marked changed already.
void HiddenLineDrawer::Flush(TDraw3D& draw) {
  if (waiting_.empty()) return;
  const SurfaceDepth& depth = *depth_;
  const SurfacePointProjections& known = *points_;
  const std::int32_t width = draw.Image.Width();
  const std::int32_t height = draw.Image.Height();
  std::size_t segments = 0;
  for (const SurfacePointProjections::GridLine& line : waiting_)
    segments += line.Count - 1;
  const std::size_t minCurves = kSegmentsPerThread * waiting_.size() / (segments + 1) + 1;
  const std::size_t words = (static_cast<std::size_t>(width) * height + 63) / 64;
  std::vector<std::vector<std::uint64_t>> masks(ChunkCount(waiting_.size(), threads_, minCurves) -
                                                1);
  const auto drawLines = [&](auto& pixels, std::size_t begin, std::size_t end) {
    for (std::size_t c = begin; c < end; ++c) {
      const SurfacePointProjections::GridLine& line = waiting_[c];
      for (int k = 0; k + 1 < line.Count; ++k) {
        const SurfacePointProjections::Known& a = known.On(line, k);
        const SurfacePointProjections::Known& b = known.On(line, k + 1);
        // The rasteriser drops a segment with an end outside the image, as the walk does.
        if (!(a.Key > 0.0) || !(b.Key > 0.0)) continue;
        RasterizeVisible(pixels, depth, width, height, a.Pixel, b.Pixel, a.Key, b.Key, nullptr);
      }
    }
  };
  ForEachChunk(waiting_.size(), threads_, minCurves,
               [&](std::size_t chunk, std::size_t begin, std::size_t end) {
                 if (chunk == 0) {
                   ImagePixels pixels(draw, waitingPen_);
                   drawLines(pixels, begin, end);
                   return;
                 }
                 std::vector<std::uint64_t>& mask = masks[chunk - 1];
                 mask.assign(words, 0);
                 MaskPixels pixels(mask.data(), width);
                 drawLines(pixels, begin, end);
               });
  waiting_.clear();
  if (masks.empty()) return;
  ForEachChunk(words, threads_, kPixelsPerThread / 64,
               [&](std::size_t, std::size_t begin, std::size_t end) {
                 ImagePixels pixels(draw, waitingPen_);
                 for (std::size_t w = begin; w < end; ++w) {
                   std::uint64_t bits = 0;
                   for (const std::vector<std::uint64_t>& mask : masks)
                     bits |= mask[w];
                   for (; bits != 0; bits &= bits - 1) {
                     const std::size_t bit = 64 * w + std::countr_zero(bits);
                     const auto y = static_cast<std::int32_t>(bit / width);
                     pixels.Write(pixels.Row(y), static_cast<std::int32_t>(bit % width));
                   }
                 }
               });
}

// A run of pixels stands for the part of the segment up to halfway to the hidden pixels beside
// it; the parts go out from the first end.
void HiddenLineDrawer::ReportVisibleParts(const TDraw3D& draw, const ProjectedSegment& segment,
                                          std::int32_t length, bool reversed) {
  const auto fraction = [length](std::int32_t index, double side) {
    if (length == 0) return side > 0.0 ? 1.0 : 0.0;
    if ((index == 0 && side < 0.0) || (index == length && side > 0.0))
      return side > 0.0 ? 1.0 : 0.0;
    return (index + 0.5 * side) / length;
  };
  const std::size_t parts = runs_.size() / 2;
  for (std::size_t p = 0; p < parts; ++p) {
    const std::size_t run = reversed ? parts - 1 - p : p;
    const double from = fraction(runs_[2 * run], -1.0);
    const double to = fraction(runs_[2 * run + 1], 1.0);
    if (reversed) {
      report_->AddVisiblePart(draw, segment, 1.0 - to, 1.0 - from);
    } else {
      report_->AddVisiblePart(draw, segment, from, to);
    }
  }
}

}  // namespace graph3d
