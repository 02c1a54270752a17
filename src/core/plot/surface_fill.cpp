#include "surface_fill.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>

#include "parallel_chunks.h"

namespace graph3d {
namespace {

constexpr std::string_view kStyleNames[] = {"mesh", "surface", "filled"};

// One edge of a triangle, evaluated from its lexicographically smaller end: the two triangles
// sharing the edge get exactly opposite values, so a centre on it is never lost between them.
struct Edge {
  double StartX, StartY, DeltaX, DeltaY;
  double Sign;
  bool TopLeft;
  double At(double x, double y) const {
    return Sign * (DeltaX * (y - StartY) - DeltaY * (x - StartX));
  }
};

template <class Point>
Edge MakeEdge(const Point& p, const Point& q) {
  const bool swapped = q.X < p.X || (q.X == p.X && q.Y < p.Y);
  const Point& s = swapped ? q : p;
  const Point& e = swapped ? p : q;
  return {s.X, s.Y, e.X - s.X, e.Y - s.Y, swapped ? -1.0 : 1.0, false};
}

// Pixels across a triangle's box beyond which the rows are bounded before testing.
constexpr double kWideTriangle = 12.0;

// A triangle's edges, for testing pixel centres. Centres on an edge belong to a top or left
// edge's side.
class TriangleCentres {
 public:
  // False when the triangle is edge-on: it covers nothing.
  template <class Point>
  bool Set(const Point& a, const Point& b, const Point& c) {
    edges_[0] = MakeEdge(b, c);  // opposite a, b, c
    edges_[1] = MakeEdge(c, a);
    edges_[2] = MakeEdge(a, b);
    const double area = edges_[2].At(c.X, c.Y);
    if (!(std::fabs(area) > 0.0) || !std::isfinite(area)) return false;
    const double orientation = area > 0.0 ? 1.0 : -1.0;
    for (Edge& edge : edges_) {
      edge.Sign *= orientation;
      // The edge's direction with the inside on its positive side; y grows downward.
      const double dx = edge.Sign * edge.DeltaX;
      const double dy = edge.Sign * edge.DeltaY;
      edge.TopLeft = dy < 0.0 || (dy == 0.0 && dx > 0.0);
    }
    perArea_ = 1.0 / std::fabs(area);
    return true;
  }

  // Where each edge crosses row y, a pixel wide on either side: beyond that a centre is outside
  // by more than rounding can hide, so only the pixels between need testing.
  void Narrow(int y, double& left, double& right) const {
    for (const Edge& edge : edges_) {
      const double slope = -edge.Sign * edge.DeltaY;  // of At in x
      if (slope == 0.0) continue;
      const double crossing = edge.StartX + edge.DeltaX * (y - edge.StartY) / edge.DeltaY;
      if (!std::isfinite(crossing)) continue;
      if (slope > 0.0)
        left = std::max(left, std::floor(crossing) - 1.0);
      else
        right = std::min(right, std::ceil(crossing) + 1.0);
    }
  }

  // Calls visit(x, y, wa, wb, wc) for each centre of row y from firstX to lastX inside the
  // triangle, with the weights of the corners a, b, c (summing to one).
  template <class Visit>
  void VisitRow(int y, int firstX, int lastX, Visit& visit) const {
    for (int x = firstX; x <= lastX; ++x) {
      double w[3];
      bool inside = true;
      for (int k = 0; k < 3 && inside; ++k) {
        w[k] = edges_[k].At(x, y);
        inside = w[k] > 0.0 || (w[k] == 0.0 && edges_[k].TopLeft);
      }
      if (inside) visit(x, y, w[0] * perArea_, w[1] * perArea_, w[2] * perArea_);
    }
  }

 private:
  Edge edges_[3];
  double perArea_ = 0.0;
};

// Calls visit(x, y, wa, wb, wc) for each pixel centre inside the triangle, row by row.
template <class Point, class Visit>
void RasterizeTriangle(const Point& a, const Point& b, const Point& c, int width, int height,
                       Visit&& visit) {
  // Before the edges are set up: most cells of a fine mesh hold no pixel centre.
  CentreBox box;
  if (!CentresInBox(a, b, c, width, height, box)) return;
  TriangleCentres centres;
  if (!centres.Set(a, b, c)) return;
  // A small triangle's box is cheaper to test whole than to bound row by row.
  const bool wide = box.Right - box.Left > kWideTriangle;
  for (int y = static_cast<int>(box.Top); y <= static_cast<int>(box.Bottom); ++y) {
    double rowLeft = box.Left;
    double rowRight = box.Right;
    if (wide) centres.Narrow(y, rowLeft, rowRight);
    if (!(rowLeft <= rowRight)) continue;
    centres.VisitRow(y, static_cast<int>(rowLeft), static_cast<int>(rowRight), visit);
  }
}

// Corners within this distance of the image's origin: there the roundings of the depth's row
// bounds and of the centre tests stay far below the depth's slack, so every centre inside a
// triangle lies in a row span the depth writes for it.
constexpr double kSharedReach = 65536.0;

template <class Point>
bool WithinSharedReach(const Point& a, const Point& b, const Point& c) {
  const auto near = [](double v) { return std::fabs(v) <= kSharedReach; };
  return near(a.X) && near(a.Y) && near(b.X) && near(b.Y) && near(c.X) && near(c.Y);
}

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

SurfaceFill::SurfaceFill(const TDraw3D& draw, std::span<const SurfaceGrid> grids, int threads,
                         std::optional<SurfaceDepth>* depth)
    : triangles_(draw, grids),
      eye_(draw.Center),
      width_(draw.Image.Width()),
      height_(draw.Image.Height()),
      threads_(threads),
      nearest_(static_cast<std::size_t>(width_) * height_) {
  // What the threads beside this one found, each made and cleared by its own thread when it
  // takes its first strips; one that took none has none.
  std::vector<std::unique_ptr<Nearest>> others;
  std::vector<PageArray<float>> otherDepths;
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
      const int shared = std::min(grid.Counts[strip], grid.Counts[strip + 1]);
      const std::uint32_t end = first + 2 * static_cast<std::uint32_t>(std::max(shared - 1, 0));
      std::fill(stripOfId_.data() + first, stripOfId_.data() + end, strips_ + strip);
      first = end;
    }
    const std::size_t minStrips =
        StripsPerThread(grid.Points.size(), static_cast<std::size_t>(strips));
    const std::size_t chunks = ChunkCount(static_cast<std::size_t>(strips), threads, minStrips);
    if (others.size() + 1 < chunks) {
      others.resize(chunks - 1);
      if (depth != nullptr) otherDepths.resize(chunks - 1);
    }
    ForEachSpreadChunk(static_cast<std::size_t>(strips), threads, minStrips,
                       [&](std::size_t chunk, std::size_t firstStrip, std::size_t endStrip) {
                         if (chunk > 0 && !others[chunk - 1]) {
                           others[chunk - 1] = std::make_unique<Nearest>(nearest_.Key.size());
                           if (depth != nullptr)
                             otherDepths[chunk - 1] = PageArray<float>(nearest_.Key.size(), 0.0f);
                         }
                         Nearest& nearest = chunk == 0 ? nearest_ : *others[chunk - 1];
                         float* depths = depth == nullptr ? nullptr
                                         : chunk == 0     ? (*depth)->Depths()
                                                          : otherDepths[chunk - 1].data();
                         triangles_.EachTriangle(
                             grid, firstStrip, endStrip,
                             [&](const EyeTriangles::Vertex& a, const EyeTriangles::Vertex& b,
                                 const EyeTriangles::Vertex& c, EyeTriangles::Place place) {
                               Cover(nearest, depths, a, b, c,
                                     entry.StripFirstIds[place.Strip] +
                                         2 * static_cast<std::uint32_t>(place.Cell) +
                                         (place.Second ? 1 : 0));
                             });
                       });
    strips_ += strips;
    grids_.push_back(std::move(entry));
  }
  // A nearer key wins; of equal keys, the smaller id, which one thread would have met first. The
  // nearest depth is the nearest whichever thread found it.
  if (others.empty()) return;
  ForEachChunk(nearest_.Key.size(), threads, kPixelsPerThread,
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
                       nearest_.Seen[at] = other->Seen[at];
                     }
                   }
                 }
               });
}

namespace {

// What the first pass does at a centre inside a triangle: keeps it when it is nearer than what
// the pixel has.
template <class Nearest>
auto NearerCentre(Nearest& nearest, int width, const EyeTriangles::Vertex& a,
                  const EyeTriangles::Vertex& b, const EyeTriangles::Vertex& c, std::uint32_t id) {
  return [&nearest, width, &a, &b, &c, id](int x, int y, double wa, double wb, double wc) {
    const double key = wa * a.Key + wb * b.Key + wc * c.Key;
    const std::size_t at = static_cast<std::size_t>(y) * width + x;
    if (static_cast<float>(key) > nearest.Key[at]) {
      nearest.Key[at] = static_cast<float>(key);
      nearest.Id[at] = id;
      // The height in space: z weighted by 1/w over 1/w in central projection, affine in
      // parallel.
      const double weight = wa * a.Weight + wb * b.Weight + wc * c.Weight;
      nearest.Seen[at] = (wa * a.Weight * a.Z + wb * b.Weight * b.Z + wc * c.Weight * c.Z) / weight;
    }
  };
}

}  // namespace

void SurfaceFill::Cover(Nearest& nearest, float* depths, const EyeTriangles::Vertex& a,
                        const EyeTriangles::Vertex& b, const EyeTriangles::Vertex& c,
                        std::uint32_t id) const {
  auto visit = NearerCentre(nearest, width_, a, b, c, id);
  if (depths == nullptr) {
    RasterizeTriangle(a, b, c, width_, height_, visit);
    return;
  }
  CentreBox box;
  if (!CentresInBox(a, b, c, width_, height_, box)) return;
  const auto noRows = [](int, int, int) {};
  if (!WithinSharedReach(a, b, c)) {
    SurfaceDepth::FillTriangle(depths, width_, box, a, b, c, noRows);
    RasterizeTriangle(a, b, c, width_, height_, visit);
    return;
  }
  // The centres are tested only where the depth wrote, which holds every one inside.
  TriangleCentres centres;
  int edges = 0;  // 1 set up, -1 edge-on: set up at the first row, most cells have none
  const bool wrote =
      SurfaceDepth::FillTriangle(depths, width_, box, a, b, c, [&](int y, int first, int last) {
        if (edges == 0) edges = centres.Set(a, b, c) ? 1 : -1;
        if (edges > 0) centres.VisitRow(y, first, last, visit);
      });
  // Edge-on for the depth's tolerance, or its depth not finite: the centres decide alone.
  if (!wrote) RasterizeTriangle(a, b, c, width_, height_, visit);
}

void SurfaceFill::SortPixelsByStrip() {
  // Each chunk of the image counts its pixels per strip; a strip's pixels then follow chunk by
  // chunk, so that they stay in image order whatever the split.
  const std::size_t pixels = nearest_.Id.size();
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

void SurfaceFill::PaintStrips(TDraw3D& draw, int grid, int first, int end, const ColourScale& scale,
                              bool shade, FillLayer* layer, int threads) {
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
  const PaletteTable& colours = PaletteColours(scale.Colours);
  const int lowStrip = entry.FirstStrip + first;
  const int highStrip = entry.FirstStrip + end;
  struct Changed {
    int Left, Top, Right, Bottom;
  };
  const std::size_t count =
      scan ? nearest_.Id.size() : stripStarts_[highStrip] - stripStarts_[lowStrip];
  const std::size_t minChunk = scan ? kPixelsPerThread : kPaintedPixelsPerThread;
  std::vector<Changed> changed(ChunkCount(count, threads, minChunk),
                               Changed{width_, height_, -1, -1});
  ForEachChunk(count, threads, minChunk, [&](std::size_t chunk, std::size_t from, std::size_t to) {
    // Copied out: every pixel written could alias what is read through a reference.
    const ColourScale range = scale;
    const double* seen = nearest_.Seen.data();
    const std::uint32_t* ids = nearest_.Id.data();
    std::uint8_t* out = layer != nullptr ? layer->Rgba.data() : nullptr;
    Changed box{width_, height_, -1, -1};
    // The pixels come in image order, strip by strip: the row changes only now and then.
    const auto width = static_cast<std::uint32_t>(width_);
    int y = -1;
    std::uint32_t rowStart = 0;
    std::uint32_t rowEnd = 0;
    std::uint8_t* row = nullptr;
    std::uint32_t litId = 0;
    double lighting = 1.0;
    const auto paint = [&](std::uint32_t at) {
      Rgb colour = colours[PaletteIndex(range.Fraction(seen[at]))];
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
    if (scan) {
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
  for (const Changed& box : changed)
    if (box.Right >= 0) draw.Image.MarkChanged(box.Left, box.Top, box.Right, box.Bottom);
}

}  // namespace graph3d
