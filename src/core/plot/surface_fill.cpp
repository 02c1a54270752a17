#include "surface_fill.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "double_lanes.h"
#include "parallel_chunks.h"
#include "processor.h"
#include "triangle_centres.h"

namespace graph3d {
namespace {

constexpr std::string_view kStyleNames[] = {"mesh", "surface", "filled"};

// A quantity given at a triangle's corners, affine across the picture (as the corners' weights
// are), relative to corner a so that it stays exact near the triangle.
struct Affine {
  double AtA, PerX, PerY;
  double OriginX, OriginY;
  // Its value at pixel `first` of row y, to which PerX is added per pixel.
  [[gnu::always_inline]] double RowStart(int y, int first) const {
    return AtA + PerY * (y - OriginY) + PerX * (first - OriginX);
  }
};

// The key and the two sums whose quotient is the palette position of the height in space,
// across a triangle.
struct Interpolants {
  Affine Key, WeightPosition, Weight;
};

// PaletteIndex of the position's t: the entry the position rounds down to, clamped; a NaN at the
// middle.
[[gnu::always_inline]] inline int EntryAt(double position) {
  if (position >= 0.0) return position < kPaletteSize - 1 ? static_cast<int>(position) : 255;
  return position < 0.0 ? 0 : kPaletteSize / 2;
}

// False when the triangle is edge-on or not finite.
template <class Point>
[[gnu::always_inline]] inline bool MakeInterpolants(const Point& a, const Point& b, const Point& c,
                                                    const PalettePosition& palette,
                                                    Interpolants& out) {
  const double bx = b.X - a.X, by = b.Y - a.Y, cx = c.X - a.X, cy = c.Y - a.Y;
  const double area = bx * cy - cx * by;
  if (!(std::fabs(area) > 0.0) || !std::isfinite(area)) return false;
  // One division for the three: a fine mesh's triangles hold a pixel or two each.
  const double perArea = 1.0 / area;
  const auto affine = [&](double fa, double fb, double fc) GRAPH3D_ALWAYS_INLINE {
    const double db = fb - fa, dc = fc - fa;
    return Affine{fa, (db * cy - dc * by) * perArea, (dc * bx - db * cx) * perArea, a.X, a.Y};
  };
  out.Key = affine(a.Key, b.Key, c.Key);
  const auto position = [&](const Point& p) GRAPH3D_ALWAYS_INLINE {
    return p.Weight * (palette.PerZ * p.Z + palette.AtZero);
  };
  out.WeightPosition = affine(position(a), position(b), position(c));
  out.Weight = affine(a.Weight, b.Weight, c.Weight);
  return true;
}

// Calls span(y, first, last) for each row of box with pixel centres inside the triangle, with
// the run of them; or for rows top to end at once span.Rows(top, end, first, last), the runs
// in arrays, first[k] > last[k] where row top + k has none.
template <class Point, class Span>
[[gnu::always_inline]] inline void RasterizeTriangle(const Point& a, const Point& b, const Point& c,
                                                     const CentreBox& box, bool wide, Span&& span) {
  TriangleCentres centres;
  if (!centres.Set(a, b, c)) return;
  const int left = static_cast<int>(box.Left);
  const int right = static_cast<int>(box.Right);
  if (wide && right - left < kLaneRowWidth) {
    int first[kLaneRows];
    int last[kLaneRows];
    const int bottom = static_cast<int>(box.Bottom);
    for (int top = static_cast<int>(box.Top); top <= bottom; top += kLaneRows) {
      const int end = std::min(bottom, top + kLaneRows - 1);
      centres.RunsInLanes(top, end, left, right, first, last);
      span.Rows(top, end, first, last);
    }
    return;
  }
  const bool narrow = right - left < kNarrowRow;
  if (!narrow) centres.SetCrossings();
  for (int y = static_cast<int>(box.Top); y <= static_cast<int>(box.Bottom); ++y) {
    int first = left;
    int last = right;
    if (narrow ? centres.Span(y, first, last) : centres.SpanInBox(y, first, last))
      span(y, first, last);
  }
}

// Corners within this distance of the image's origin: there the roundings of the depth's row
// bounds and of the centre tests stay far below the depth's slack, so every centre inside a
// triangle lies in a row span the depth writes for it.
constexpr double kSharedReach = 65536.0;

template <class Point>
[[gnu::always_inline]] inline bool WithinSharedReach(const Point& a, const Point& b,
                                                     const Point& c) {
  const auto near = [](double v) GRAPH3D_ALWAYS_INLINE { return std::fabs(v) <= kSharedReach; };
  return near(a.X) && near(a.Y) && near(b.X) && near(b.Y) && near(c.X) && near(c.Y);
}

// Up to this many triangles, every thread meets them all and keeps to its own rows of the
// picture: a coarse mesh's cells cover many pixels each, and threads that split the cells would
// each need a picture's worth of buffers to merge, and take each function's cells in a pass of
// their own. Four functions at mesh 80 (51,200 triangles) take 5 to 10 % less time this way,
// one at mesh 160 as long either way; one at mesh 320 takes longer.
constexpr std::size_t kBandedTriangles = 65536;

}  // namespace

std::string_view SurfaceStyleName(SurfaceStyle style) {
  return kStyleNames[static_cast<int>(style)];
}

bool SurfaceStyleFromName(std::string_view name, SurfaceStyle& style) {
  for (const SurfaceStyle candidate : kSurfaceStyles)
    if (SurfaceStyleName(candidate) == name) {
      style = candidate;
      return true;
    }
  return false;
}

ZRange HeightRange(const SurfaceGrid& grid) {
  ZRange range;
  for (const TPoint3D& p : grid.Points)
    if (std::isfinite(p.Z)) range.Add(p.Z);
  return range;
}

SurfaceFill::Nearest::Nearest(std::size_t pixels, int width)
    : Pixels(pixels),
      Width(static_cast<std::size_t>(width)),
      RowWords((Width + 63) / 64),
      Words(pixels / std::max<std::size_t>(Width, 1) * RowWords),
      Block(Words * sizeof(std::uint64_t) +
            pixels * (sizeof(float) + sizeof(std::uint32_t) + sizeof(std::uint8_t))),
      Covered(reinterpret_cast<std::uint64_t*>(Block.data())),
      Key(reinterpret_cast<float*>(Covered + Words)),
      Id(reinterpret_cast<std::uint32_t*>(Key + pixels)),
      Entry(reinterpret_cast<std::uint8_t*>(Id + pixels)) {}

SurfaceFill::SurfaceFill(const TDraw3D& draw, std::span<const SurfaceGrid> grids,
                         const ColourScale& scale, int threads, std::optional<SurfaceDepth>* depth)
    : triangles_(draw, grids),
      scale_(scale),
      palette_(scale),
      eye_(draw.Center),
      width_(draw.Image.Width()),
      height_(draw.Image.Height()),
      threads_(threads),
      nearest_(static_cast<std::size_t>(width_) * height_, width_) {
  if (depth != nullptr) depth->emplace(draw, grids, SurfaceDepth::Unfilled{});
  // Ids run grid by grid, strip by strip, two per cell; 0 is none.
  std::size_t ids = 1;
  for (const SurfaceGrid& grid : grids)
    for (std::size_t strip = 0; strip < EyeTriangles::Strips(grid); ++strip)
      ids += 2 * static_cast<std::size_t>(
                     std::max(std::min(grid.Counts[strip], grid.Counts[strip + 1]) - 1, 0));
  stripOfId_ = PageArray<int>(ids);
  stripOfId_[0] = 0;
  std::uint32_t first = 1;
  for (const SurfaceGrid& grid : grids) {
    GridEntry entry{&grid, strips_, {}};
    const int strips = static_cast<int>(EyeTriangles::Strips(grid));
    for (int strip = 0; strip < strips; ++strip) {
      entry.StripFirstIds.push_back(first);
      firstIds_.push_back(first);
      const int shared = std::min(grid.Counts[strip], grid.Counts[strip + 1]);
      const std::uint32_t end = first + 2 * static_cast<std::uint32_t>(std::max(shared - 1, 0));
      std::fill(stripOfId_.data() + first, stripOfId_.data() + end, strips_ + strip);
      first = end;
    }
    strips_ += strips;
    grids_.push_back(std::move(entry));
  }
  firstIds_.push_back(first);
  if (ids - 1 <= kBandedTriangles) {
    CoverInBands(threads, depth);
    return;
  }
  nearest_.ClearRows(0, static_cast<std::size_t>(height_));
  if (depth != nullptr) std::fill_n((*depth)->Depths(), nearest_.Pixels, 0.0f);
  // What the threads beside this one found, each made and cleared by its own thread when it
  // takes its first strips; one that took none has none.
  std::vector<std::unique_ptr<Nearest>> others;
  std::vector<PageArray<float>> otherDepths;
  for (const GridEntry& entry : grids_) {
    const SurfaceGrid& grid = *entry.Grid;
    const int strips = static_cast<int>(entry.StripFirstIds.size());
    const std::size_t minStrips =
        StripsPerThread(grid.Points.size(), static_cast<std::size_t>(strips));
    const std::size_t chunks = ChunkCount(static_cast<std::size_t>(strips), threads, minStrips);
    if (others.size() + 1 < chunks) {
      others.resize(chunks - 1);
      if (depth != nullptr) otherDepths.resize(chunks - 1);
    }
    ForEachSpreadChunk(
        static_cast<std::size_t>(strips), threads, minStrips,
        [&](std::size_t chunk, std::size_t firstStrip, std::size_t endStrip) {
          if (chunk > 0 && !others[chunk - 1]) {
            others[chunk - 1] = std::make_unique<Nearest>(nearest_.Pixels, width_);
            others[chunk - 1]->ClearRows(0, static_cast<std::size_t>(height_));
            if (depth != nullptr) otherDepths[chunk - 1] = PageArray<float>(nearest_.Pixels, 0.0f);
          }
          Nearest& nearest = chunk == 0 ? nearest_ : *others[chunk - 1];
          float* depths = depth == nullptr ? nullptr
                          : chunk == 0     ? (*depth)->Depths()
                                           : otherDepths[chunk - 1].data();
          triangles_.EachTriangle(
              grid, firstStrip, endStrip,
              [&](const EyeTriangles::Vertex& a, const EyeTriangles::Vertex& b,
                  const EyeTriangles::Vertex& c, EyeTriangles::Place place) GRAPH3D_ALWAYS_INLINE {
                Cover(nearest, depths, a, b, c, IdOf(entry, place), 0, height_ - 1);
              });
        });
  }
  // A nearer key wins; of equal keys, the smaller id, which one thread would have met first. The
  // nearest depth is the nearest whichever thread found it.
  if (others.empty()) return;
  ForEachChunk(nearest_.Pixels, threads, kPixelsPerThread,
               [&](std::size_t, std::size_t begin, std::size_t end) {
                 if (depth != nullptr) {
                   float* depths = (*depth)->Depths();
                   for (const PageArray<float>& other : otherDepths) {
                     if (other.size() == 0) continue;
                     for (std::size_t k = begin; k < end; ++k)
                       depths[k] = std::max(depths[k], other[k]);
                   }
                 }
                 for (const std::unique_ptr<Nearest>& other : others) {
                   if (!other) continue;
                   for (std::size_t at = begin; at < end; ++at) {
                     const std::uint32_t id = other->Id[at];
                     if (id == 0) continue;
                     if (other->Key[at] > nearest_.Key[at] ||
                         (other->Key[at] == nearest_.Key[at] && id < nearest_.Id[at])) {
                       nearest_.Key[at] = other->Key[at];
                       nearest_.Id[at] = id;
                       nearest_.Entry[at] = other->Entry[at];
                     }
                   }
                 }
               });
}

namespace {

// A run of centres along a row inside a triangle: the interpolants at its first and their steps,
// and its first pixel's place in the nearest's arrays.
struct NearerRun {
  double Key, KeyPerX, WeightPosition, WeightPositionPerX, Weight, WeightPerX;
  std::uint32_t Id;
  float* Keys;
  std::uint32_t* Ids;
  std::uint8_t* Entries;
  std::uint64_t* Covered;  // the row's, or null when the bits are not kept
  int FirstX;
};

// Keeps centre i of the run where it is nearer than what its pixel has.
[[gnu::always_inline]] inline void KeepNearer(const NearerRun& run, int i) {
  const float near = static_cast<float>(run.Key + run.KeyPerX * i);
  if (near > run.Keys[i]) {
    run.Keys[i] = near;
    run.Ids[i] = run.Id;
    // The height in space: z weighted by 1/w over 1/w in central projection, affine in
    // parallel; its palette position likewise.
    const double position =
        (run.WeightPosition + run.WeightPositionPerX * i) / (run.Weight + run.WeightPerX * i);
    run.Entries[i] = static_cast<std::uint8_t>(EntryAt(position));
    if (run.Covered != nullptr) {
      const int x = run.FirstX + i;
      run.Covered[x / 64] |= std::uint64_t{1} << (x % 64);
    }
  }
}

// KeepNearer for the centres first to last of row y of a triangle with interpolants `in`, in
// arrays `width` pixels wide.
[[gnu::always_inline]] inline void KeepNearerRow(const Interpolants& in, std::uint32_t id,
                                                 int width, int y, int first, int last, float* keys,
                                                 std::uint32_t* ids, std::uint8_t* entries,
                                                 std::uint64_t* covered, std::size_t rowWords) {
  const std::size_t row = static_cast<std::size_t>(y) * width + first;
  const NearerRun run{in.Key.RowStart(y, first),
                      in.Key.PerX,
                      in.WeightPosition.RowStart(y, first),
                      in.WeightPosition.PerX,
                      in.Weight.RowStart(y, first),
                      in.Weight.PerX,
                      id,
                      keys + row,
                      ids + row,
                      entries + row,
                      covered != nullptr ? covered + y * rowWords : nullptr,
                      first};
  for (int i = 0; i <= last - first; ++i)
    KeepNearer(run, i);
}

// Runs at least this long take four centres at once: a coarse mesh's triangles span many
// pixels, a fine mesh's a pixel or two, for which the call would cost more than it saves.
constexpr int kWideRun = 8;

// KeepNearer for the runs of rows top to end (RasterizeTriangle's arrays) of a triangle with
// interpolants `in`, four centres at once; a run's last lanes are masked off. covered, when not
// null, takes their bits.
GRAPH3D_WIDE_LANES void KeepNearerRowsInFourLanes(const Interpolants& in, std::uint32_t id,
                                                  int width, int top, int end, const int* first,
                                                  const int* last, float* keys, std::uint32_t* ids,
                                                  std::uint8_t* entries, std::uint64_t* covered,
                                                  std::size_t rowWords) {
#if defined(__x86_64__)
  using Floats4 = float __attribute__((vector_size(16)));
  using Ints4 = std::int32_t __attribute__((vector_size(16)));
  const Doubles4 steps = {0.0, 1.0, 2.0, 3.0};
  const Ints4 laneSteps = {0, 1, 2, 3};
  const Doubles4 lastEntry = Doubles4{} + (kPaletteSize - 1.0);
  const Doubles4 middle = Doubles4{} + kPaletteSize / 2.0;
  const Doubles4 zero = Doubles4{};
  const __m128i idLanes = _mm_set1_epi32(static_cast<int>(id));
  for (int y = top; y <= end; ++y) {
    const int runFirst = first[y - top];
    const int count = last[y - top] - runFirst + 1;
    if (count <= 0) continue;
    const double key = in.Key.RowStart(y, runFirst);
    const double weightPosition = in.WeightPosition.RowStart(y, runFirst);
    const double weight = in.Weight.RowStart(y, runFirst);
    const std::size_t row = static_cast<std::size_t>(y) * width + runFirst;
    for (int i = 0; i < count; i += 4) {
      const Ints4 inRun = laneSteps + i < count;
      const Doubles4 at = steps + static_cast<double>(i);
      const Floats4 near = __builtin_convertvector(key + in.Key.PerX * at, Floats4);
      const Floats4 held = reinterpret_cast<Floats4>(
          _mm_maskload_ps(keys + row + i, reinterpret_cast<__m128i>(inRun)));
      const Ints4 nearer = (near > held) & inRun;
      const int nearerBits = _mm_movemask_ps(reinterpret_cast<__m128>(nearer));
      if (nearerBits == 0) continue;
      if (covered != nullptr) {
        const int x = runFirst + i;
        std::uint64_t* words = covered + y * rowWords + x / 64;
        const int shift = x % 64;
        words[0] |= static_cast<std::uint64_t>(nearerBits) << shift;
        // Lanes past the word's end go to the next, which only a lane inside the row reaches.
        if (shift > 60 && (nearerBits >> (64 - shift)) != 0)
          words[1] |= static_cast<std::uint64_t>(nearerBits) >> (64 - shift);
      }
      _mm_maskstore_ps(keys + row + i, reinterpret_cast<__m128i>(nearer),
                       reinterpret_cast<__m128>(near));
      _mm_maskstore_epi32(reinterpret_cast<int*>(ids + row + i), reinterpret_cast<__m128i>(nearer),
                          idLanes);
      const Doubles4 position =
          (weightPosition + in.WeightPosition.PerX * at) / (weight + in.Weight.PerX * at);
      const Doubles4 clamped = position >= zero ? (position < lastEntry ? position : lastEntry)
                                                : (position < zero ? zero : middle);
      const Ints4 entry = __builtin_convertvector(clamped, Ints4);
      std::uint8_t* place = entries + row + i;
      if (i + 4 <= count) {
        // The four bytes at once: each lane's low byte, kept where the lane is not nearer.
        const __m128i lowBytes =
            _mm_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
        const auto news = static_cast<std::uint32_t>(
            _mm_cvtsi128_si32(_mm_shuffle_epi8(reinterpret_cast<__m128i>(entry), lowBytes)));
        const auto keep = ~static_cast<std::uint32_t>(
            _mm_cvtsi128_si32(_mm_shuffle_epi8(reinterpret_cast<__m128i>(nearer), lowBytes)));
        std::uint32_t held4;
        std::memcpy(&held4, place, sizeof held4);
        held4 = (held4 & keep) | (news & ~keep);
        std::memcpy(place, &held4, sizeof held4);
      } else {
        for (int lane = 0; lane < 4; ++lane)
          if (nearer[lane] != 0) place[lane] = static_cast<std::uint8_t>(entry[lane]);
      }
    }
  }
#else
  // Only x86-64 has the lanes (processor.h): elsewhere the runs one centre at a time.
  for (int y = top; y <= end; ++y)
    KeepNearerRow(in, id, width, y, first[y - top], last[y - top], keys, ids, entries, covered,
                  rowWords);
#endif
}

// What the first pass does along a run of centres inside a triangle: keeps each that is nearer
// than what its pixel has.
template <class Nearest>
class NearerSpans {
 public:
  NearerSpans(Nearest& nearest, int width, const PalettePosition& palette,
              const EyeTriangles::Vertex& a, const EyeTriangles::Vertex& b,
              const EyeTriangles::Vertex& c, std::uint32_t id, bool wide, bool covered)
      : nearest_(nearest),
        width_(width),
        palette_(palette),
        a_(a),
        b_(b),
        c_(c),
        id_(id),
        wide_(wide),
        covered_(covered ? nearest.Covered : nullptr) {}

  [[gnu::always_inline]] void operator()(int y, int first, int last) {
    if (!Interpolated()) return;
    if (wide_ && last - first + 1 >= kWideRun) {
      KeepNearerRowsInFourLanes(in_, id_, width_, y, y, &first, &last, nearest_.Key, nearest_.Id,
                                nearest_.Entry, covered_, nearest_.RowWords);
      return;
    }
    KeepNearerRow(in_, id_, width_, y, first, last, nearest_.Key, nearest_.Id, nearest_.Entry,
                  covered_, nearest_.RowWords);
  }

  // The runs of rows top to end at once, in four lanes (only where the processor has AVX2).
  [[gnu::always_inline]] void Rows(int top, int end, const int* first, const int* last) {
    int y = top;
    while (y <= end && first[y - top] > last[y - top])
      ++y;
    if (y > end || !Interpolated()) return;
    KeepNearerRowsInFourLanes(in_, id_, width_, top, end, first, last, nearest_.Key, nearest_.Id,
                              nearest_.Entry, covered_, nearest_.RowWords);
  }

 private:
  enum State { kUnset, kSet, kEdgeOn };
  // Whether the interpolants are there, made at the first run: most triangles of a fine mesh
  // have none. False for a triangle edge-on.
  [[gnu::always_inline]] bool Interpolated() {
    if (state_ == kUnset) state_ = MakeInterpolants(a_, b_, c_, palette_, in_) ? kSet : kEdgeOn;
    return state_ == kSet;
  }
  Nearest& nearest_;
  int width_;
  const PalettePosition& palette_;
  const EyeTriangles::Vertex& a_;
  const EyeTriangles::Vertex& b_;
  const EyeTriangles::Vertex& c_;
  std::uint32_t id_;
  bool wide_;
  std::uint64_t* covered_;  // null when the bits are not kept
  State state_ = kUnset;
  Interpolants in_;
};

}  // namespace

inline void SurfaceFill::Cover(Nearest& nearest, float* depths, const EyeTriangles::Vertex& a,
                               const EyeTriangles::Vertex& b, const EyeTriangles::Vertex& c,
                               std::uint32_t id, int top, int bottom) const {
  CentreBox box;
  if (!CentresInBox(a, b, c, width_, height_, box)) return;
  box.Top = std::max(box.Top, static_cast<double>(top));
  box.Bottom = std::min(box.Bottom, static_cast<double>(bottom));
  if (box.Top > box.Bottom) return;
  NearerSpans<Nearest> spans(nearest, width_, palette_, a, b, c, id, wideLanes_, covered_);
  if (depths == nullptr) {
    RasterizeTriangle(a, b, c, box, wideLanes_, spans);
    return;
  }
  const auto noRows = [](int, int, int) GRAPH3D_ALWAYS_INLINE {};
  if (!WithinSharedReach(a, b, c)) {
    SurfaceDepth::FillTriangle(depths, width_, box, a, b, c, noRows);
    RasterizeTriangle(a, b, c, box, wideLanes_, spans);
    return;
  }
  // The centres are tested only where the depth wrote, which holds every one inside.
  TriangleCentres centres;
  int edges = 0;  // 1 set up, -1 edge-on: set up at the first row, most cells have none
  const bool wrote = SurfaceDepth::FillTriangle(
      depths, width_, box, a, b, c, [&](int y, int first, int last) GRAPH3D_ALWAYS_INLINE {
        if (edges == 0) edges = centres.Set(a, b, c) ? 1 : -1;
        if (edges > 0 && centres.Span(y, first, last)) spans(y, first, last);
      });
  // Edge-on for the depth's tolerance, or its depth not finite: the centres decide alone.
  if (!wrote) RasterizeTriangle(a, b, c, box, wideLanes_, spans);
}

void SurfaceFill::CoverInBands(int threads, std::optional<SurfaceDepth>* depth) {
  covered_ = true;
  std::vector<EyeTriangles::ProjectedStrips> projected;
  for (const GridEntry& entry : grids_)
    projected.push_back(triangles_.ProjectStrips(*entry.Grid, 0, entry.StripFirstIds.size()));
  float* depths = depth != nullptr ? (*depth)->Depths() : nullptr;
  const std::size_t points = triangles_.SeesAnything() ? Points() : 0;
  const std::size_t chunks = ChunkCount(points, threads, kCellPointsPerThread);
  ForEachSpreadChunk(static_cast<std::size_t>(height_), static_cast<int>(chunks), 1,
                     [&](std::size_t, std::size_t top, std::size_t end) {
                       const double bandTop = static_cast<double>(top);
                       const double bandEnd = static_cast<double>(end);
                       // Cleared here rather than all at once: a band's rows then stay in the
                       // cache while its triangles are met, where a picture's worth would not.
                       nearest_.ClearRows(top, end);
                       if (depths != nullptr)
                         std::fill(depths + top * width_, depths + end * width_, 0.0f);
                       WithFastRounding([&]() GRAPH3D_ALWAYS_INLINE {
                         for (std::size_t g = 0; g < grids_.size(); ++g) {
                           const GridEntry& entry = grids_[g];
                           triangles_.EachTriangle(
                               *entry.Grid, projected[g],
                               [&](const EyeTriangles::Vertex& a, const EyeTriangles::Vertex& b,
                                   const EyeTriangles::Vertex& c, EyeTriangles::Place place)
                                   GRAPH3D_ALWAYS_INLINE {
                                     // Most triangles lie wholly above or below the band.
                                     if (std::max({a.Y, b.Y, c.Y}) < bandTop ||
                                         std::min({a.Y, b.Y, c.Y}) > bandEnd - 1.0)
                                       return;
                                     Cover(nearest_, depths, a, b, c, IdOf(entry, place),
                                           static_cast<int>(top), static_cast<int>(end) - 1);
                                   });
                         }
                       });
                     });
}

void SurfaceFill::SortPixelsByStrip() {
  // Each chunk of the image counts its pixels per strip; a strip's pixels then follow chunk by
  // chunk, so that they stay in image order whatever the split.
  const std::size_t pixels = nearest_.Pixels;
  const std::size_t strips = static_cast<std::size_t>(strips_);
  const std::size_t chunks = ChunkCount(pixels, threads_, kPixelsPerThread);
  std::vector<std::vector<std::uint32_t>> next(chunks, std::vector<std::uint32_t>(strips, 0));
  ForEachChunk(pixels, threads_, kPixelsPerThread,
               [&](std::size_t chunk, std::size_t begin, std::size_t end) {
                 std::vector<std::uint32_t>& counts = next[chunk];
                 for (std::size_t at = begin; at < end; ++at)
                   if (const std::uint32_t id = nearest_.Id[at]; id != 0) ++counts[stripOfId_[id]];
               });
  stripStarts_.assign(strips + 1, 0);
  std::uint32_t start = 0;
  for (std::size_t strip = 0; strip < strips; ++strip) {
    stripStarts_[strip] = start;
    for (std::vector<std::uint32_t>& counts : next) {
      const std::uint32_t count = counts[strip];
      counts[strip] = start;
      start += count;
    }
  }
  stripStarts_[strips] = start;
  // Room for every pixel, whatever the surface covers: a block that large lies on huge pages, one
  // fault where the pixels alone would take one a page, and a frame finds it kept whatever it
  // covers.
  pixels_ = PageArray<std::uint32_t>(pixels);
  ForEachChunk(pixels, threads_, kPixelsPerThread,
               [&](std::size_t chunk, std::size_t begin, std::size_t end) {
                 std::vector<std::uint32_t>& to = next[chunk];
                 for (std::size_t at = begin; at < end; ++at)
                   if (const std::uint32_t id = nearest_.Id[at]; id != 0)
                     pixels_[to[stripOfId_[id]]++] = static_cast<std::uint32_t>(at);
               });
  sorted_ = true;
}

double SurfaceFill::Lighting(std::uint32_t id) const {
  const int strip = stripOfId_[id];
  const GridEntry* entry = &grids_.front();
  for (const GridEntry& candidate : grids_)
    if (candidate.FirstStrip <= strip) entry = &candidate;
  const int local = strip - entry->FirstStrip;
  const std::uint32_t offset = id - entry->StripFirstIds[local];
  const SurfaceGrid& grid = *entry->Grid;
  const std::size_t p00 = grid.Starts[local] + offset / 2;
  const std::size_t p10 = grid.Starts[local + 1] + offset / 2;
  const TPoint3D& a = grid.Points[p00];
  const TPoint3D& b = grid.Points[offset % 2 == 0 ? p10 : p10 + 1];
  const TPoint3D& c = grid.Points[offset % 2 == 0 ? p10 + 1 : p00 + 1];
  const double u[3] = {b.X - a.X, b.Y - a.Y, b.Z - a.Z};
  const double v[3] = {c.X - a.X, c.Y - a.Y, c.Z - a.Z};
  const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                       u[0] * v[1] - u[1] * v[0]};
  const UncheckedProjection& projection = triangles_.Projection();
  // In parallel projection the eye lies infinitely far along the normal.
  const TPoint3D normal = projection.Normal();
  const double e[3] = {projection.Parallel() ? normal.X : eye_.X - (a.X + b.X + c.X) / 3,
                       projection.Parallel() ? normal.Y : eye_.Y - (a.Y + b.Y + c.Y) / 3,
                       projection.Parallel() ? normal.Z : eye_.Z - (a.Z + b.Z + c.Z) / 3};
  const double cosine = (n[0] * e[0] + n[1] * e[1] + n[2] * e[2]) /
                        (std::hypot(n[0], n[1], n[2]) * std::hypot(e[0], e[1], e[2]));
  return std::isfinite(cosine) ? 0.5 + 0.5 * std::fabs(cosine) : 1.0;
}

namespace {

// The pixels painted: edges included, Right < 0 when none.
struct PaintedBox {
  int Left, Top, Right, Bottom;
};

// PaintStrips for every strip, unshaded, over pixels [from, to): a headless render's one call.
// Row by row, the colours in the image's byte order; coverage(y, low, high, paint) calls
// paint(x) for the covered pixels of row y from x = low up to high.
template <bool kLayer, class Coverage>
PaintedBox PaintEveryStrip(Coverage&& coverage, const std::uint8_t* entries,
                           const std::array<std::uint32_t, kPaletteSize>& inImage,
                           ImageBuffer& image, std::size_t from, std::size_t to,
                           std::uint8_t* layer) {
  const auto width = static_cast<std::size_t>(image.Width());
  PaintedBox box{image.Width(), image.Height(), -1, -1};
  for (std::size_t y = from / width; y * width < to; ++y) {
    const std::size_t rowFirst = y * width;
    const std::size_t low = std::max(from, rowFirst) - rowFirst;
    const std::size_t high = std::min(to, rowFirst + width) - rowFirst;
    std::uint8_t* line = image.ScanLine(static_cast<int>(y));
    std::size_t first = high;
    std::size_t last = 0;
    coverage(y, low, high, [&](std::size_t x) GRAPH3D_ALWAYS_INLINE {
      const std::size_t at = rowFirst + x;
      const std::uint32_t colour = inImage[entries[at]];
      if constexpr (kLayer) {
        std::uint8_t* rgba = layer + 4 * at;
        rgba[0] = static_cast<std::uint8_t>(colour >> 16);
        rgba[1] = static_cast<std::uint8_t>(colour >> 8);
        rgba[2] = static_cast<std::uint8_t>(colour);
        rgba[3] = 255;
      }
      std::uint8_t* pixel = line + 3 * x;
      if (pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 255) {
        pixel[0] = static_cast<std::uint8_t>(colour);
        pixel[1] = static_cast<std::uint8_t>(colour >> 8);
        pixel[2] = static_cast<std::uint8_t>(colour >> 16);
        first = std::min(first, x);
        last = x;
      }
    });
    if (first < high) {
      box.Left = std::min(box.Left, static_cast<int>(first));
      box.Right = std::max(box.Right, static_cast<int>(last));
      box.Top = std::min(box.Top, static_cast<int>(y));
      box.Bottom = std::max(box.Bottom, static_cast<int>(y));
    }
  }
  return box;
}

template <class Coverage>
PaintedBox PaintEveryStrip(Coverage&& coverage, const std::uint8_t* entries,
                           const std::array<std::uint32_t, kPaletteSize>& inImage,
                           ImageBuffer& image, std::size_t from, std::size_t to,
                           std::uint8_t* layer) {
  return layer != nullptr
             ? PaintEveryStrip<true>(coverage, entries, inImage, image, from, to, layer)
             : PaintEveryStrip<false>(coverage, entries, inImage, image, from, to, layer);
}

}  // namespace

void SurfaceFill::PaintStrips(TDraw3D& draw, int grid, int first, int end, bool shade,
                              FillLayer* layer, int threads) {
  if (grid < 0 || grid >= static_cast<int>(grids_.size())) return;
  const GridEntry& entry = grids_[grid];
  first = std::max(first, 0);
  end = std::min(end, static_cast<int>(entry.StripFirstIds.size()));
  if (first >= end) return;
  if (draw.Image.Width() != width_ || draw.Image.Height() != height_) return;
  // Many strips at once: a look at every pixel's strip costs less than sorting them all first.
  const bool scan = !sorted_ && end - first > 1;
  if (!scan && !sorted_) SortPixelsByStrip();
  if (layer != nullptr && (layer->Width != width_ || layer->Height != height_)) {
    layer->Width = width_;
    layer->Height = height_;
    layer->Rgba.assign(static_cast<std::size_t>(width_) * height_ * 4, 0);
  }
  const PaletteTable& colours = PaletteColours(scale_.Colours);
  const int lowStrip = entry.FirstStrip + first;
  const int highStrip = entry.FirstStrip + end;
  const std::size_t count =
      scan ? nearest_.Pixels : stripStarts_[highStrip] - stripStarts_[lowStrip];
  const std::size_t minChunk = scan ? kPixelsPerThread : kPaintedPixelsPerThread;
  std::vector<PaintedBox> changed(ChunkCount(count, threads, minChunk),
                                  PaintedBox{width_, height_, -1, -1});
  ForEachChunk(count, threads, minChunk, [&](std::size_t chunk, std::size_t from, std::size_t to) {
    // Copied out: every pixel written could alias what is read through a reference.
    const std::uint8_t* entries = nearest_.Entry;
    const std::uint32_t* ids = nearest_.Id;
    std::uint8_t* out = layer != nullptr ? layer->Rgba.data() : nullptr;
    PaintedBox box{width_, height_, -1, -1};
    // The pixels come in image order, strip by strip: the row changes only now and then.
    const auto width = static_cast<std::uint32_t>(width_);
    int y = -1;
    std::uint32_t rowStart = 0;
    std::uint32_t rowEnd = 0;
    std::uint8_t* row = nullptr;
    std::uint32_t litId = 0;
    double lighting = 1.0;
    const auto paint = [&](std::uint32_t at) {
      Rgb colour = colours[entries[at]];
      if (shade) {
        // Neighbouring pixels mostly share their triangle.
        if (ids[at] != litId) {
          litId = ids[at];
          lighting = Lighting(litId);
        }
        colour.Red = static_cast<std::uint8_t>(colour.Red * lighting + 0.5);
        colour.Green = static_cast<std::uint8_t>(colour.Green * lighting + 0.5);
        colour.Blue = static_cast<std::uint8_t>(colour.Blue * lighting + 0.5);
      }
      if (out != nullptr) {
        std::uint8_t* rgba = out + 4 * static_cast<std::size_t>(at);
        rgba[0] = colour.Red;
        rgba[1] = colour.Green;
        rgba[2] = colour.Blue;
        rgba[3] = 255;
      }
      if (at >= rowEnd || at < rowStart) {
        y = static_cast<int>(at / width);
        rowStart = static_cast<std::uint32_t>(y) * width;
        rowEnd = rowStart + width;
        row = draw.Image.ScanLine(y);
      }
      const int x = static_cast<int>(at - rowStart);
      std::uint8_t* pixel = row + 3 * static_cast<std::ptrdiff_t>(x);
      if (pixel[0] != 255 || pixel[1] != 255 || pixel[2] != 255) return;
      pixel[0] = colour.Blue;
      pixel[1] = colour.Green;
      pixel[2] = colour.Red;
      box.Left = std::min(box.Left, x);
      box.Right = std::max(box.Right, x);
      box.Top = std::min(box.Top, y);
      box.Bottom = std::max(box.Bottom, y);
    };
    if (scan && !shade) {
      // Unshaded strips, all of a function's or every function's at once: a frame's calls. The
      // strips' ids are one range, since ids run strip by strip.
      std::array<std::uint32_t, kPaletteSize> inImage;
      for (int entry = 0; entry < kPaletteSize; ++entry)
        inImage[entry] = colours[entry].Blue | colours[entry].Green << 8 |
                         static_cast<std::uint32_t>(colours[entry].Red) << 16;
      // The covered pixels from their bits where the pass kept them, else from their ids; the
      // strips' idCount ids from idLow (never 0) in one unsigned comparison.
      const std::uint32_t idLow = firstIds_[lowStrip];
      const std::uint32_t idCount = firstIds_[highStrip] - idLow;
      const bool everyStrip = lowStrip == 0 && highStrip == strips_;
      const auto fromBits = [&](std::size_t y, std::size_t low, std::size_t high,
                                auto&& paint) GRAPH3D_ALWAYS_INLINE {
        const std::uint64_t* words = nearest_.Covered + y * nearest_.RowWords;
        const std::uint32_t* row = ids + y * static_cast<std::size_t>(width_);
        for (std::size_t word = low / 64; word * 64 < high; ++word) {
          std::uint64_t bits = words[word];
          if (word == low / 64) bits &= ~std::uint64_t{0} << (low % 64);
          if ((word + 1) * 64 > high && high % 64 != 0) bits &= ~(~std::uint64_t{0} << (high % 64));
          for (; bits != 0; bits &= bits - 1) {
            const std::size_t x = word * 64 + static_cast<std::size_t>(std::countr_zero(bits));
            if (everyStrip || row[x] - idLow < idCount) paint(x);
          }
        }
      };
      const auto fromIds = [&](std::size_t y, std::size_t low, std::size_t high,
                               auto&& paint) GRAPH3D_ALWAYS_INLINE {
        const std::uint32_t* row = ids + y * static_cast<std::size_t>(width_);
        for (std::size_t x = low; x < high; ++x)
          if (row[x] - idLow < idCount) paint(x);
      };
      const PaintedBox painted =
          covered_ ? PaintEveryStrip(fromBits, entries, inImage, draw.Image, from, to, out)
                   : PaintEveryStrip(fromIds, entries, inImage, draw.Image, from, to, out);
      box = {std::min(box.Left, painted.Left), std::min(box.Top, painted.Top),
             std::max(box.Right, painted.Right), std::max(box.Bottom, painted.Bottom)};
    } else if (scan && lowStrip == 0 && highStrip == strips_) {
      // Every strip: a pixel's strip need not be looked up.
      for (std::size_t at = from; at < to; ++at)
        if (ids[at] != 0) paint(static_cast<std::uint32_t>(at));
    } else if (scan) {
      const int* stripOf = stripOfId_.data();
      for (std::size_t at = from; at < to; ++at) {
        const std::uint32_t id = ids[at];
        if (id == 0) continue;
        const int strip = stripOf[id];
        if (strip >= lowStrip && strip < highStrip) paint(static_cast<std::uint32_t>(at));
      }
    } else {
      const std::uint32_t* pixels = pixels_.data() + stripStarts_[lowStrip];
      for (std::size_t k = from; k < to; ++k)
        paint(pixels[k]);
    }
    changed[chunk] = box;
  });
  for (const PaintedBox& box : changed)
    if (box.Right >= 0) draw.Image.MarkChanged(box.Left, box.Top, box.Right, box.Bottom);
}

}  // namespace graph3d
