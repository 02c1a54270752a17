#include "surface_fill.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace graph3d {
namespace {

// As the hidden lines clip: this close to the eye's plane, relative to the picture plane's
// distance; nearer, a projection grows beyond any image.
constexpr double kNearFraction = 1e-4;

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

// Calls visit(x, y, wa, wb, wc) for each pixel centre inside the triangle, with the weights of
// the corners a, b, c (summing to one). Centres on an edge belong to a top or left edge's side.
template <class Point, class Visit>
void RasterizeTriangle(const Point& a, const Point& b, const Point& c, int width, int height,
                       Visit&& visit) {
  Edge edges[3] = {MakeEdge(b, c), MakeEdge(c, a), MakeEdge(a, b)};  // opposite a, b, c
  const double area = edges[2].At(c.X, c.Y);
  if (!(std::fabs(area) > 0.0) || !std::isfinite(area)) return;  // edge-on: covers nothing
  const double orientation = area > 0.0 ? 1.0 : -1.0;
  for (Edge& edge : edges) {
    edge.Sign *= orientation;
    // The edge's direction with the inside on its positive side; y grows downward.
    const double dx = edge.Sign * edge.DeltaX;
    const double dy = edge.Sign * edge.DeltaY;
    edge.TopLeft = dy < 0.0 || (dy == 0.0 && dx > 0.0);
  }
  const double perArea = 1.0 / std::fabs(area);
  const double top = std::max(0.0, std::ceil(std::min({a.Y, b.Y, c.Y})));
  const double bottom =
      std::min(static_cast<double>(height - 1), std::floor(std::max({a.Y, b.Y, c.Y})));
  const double left = std::max(0.0, std::ceil(std::min({a.X, b.X, c.X})));
  const double right =
      std::min(static_cast<double>(width - 1), std::floor(std::max({a.X, b.X, c.X})));
  if (!(top <= bottom) || !(left <= right)) return;
  const int firstX = static_cast<int>(left);
  const int lastX = static_cast<int>(right);
  for (int y = static_cast<int>(top); y <= static_cast<int>(bottom); ++y) {
    for (int x = firstX; x <= lastX; ++x) {
      double w[3];
      bool inside = true;
      for (int k = 0; k < 3 && inside; ++k) {
        w[k] = edges[k].At(x, y);
        inside = w[k] > 0.0 || (w[k] == 0.0 && edges[k].TopLeft);
      }
      if (inside) visit(x, y, w[0] * perArea, w[1] * perArea, w[2] * perArea);
    }
  }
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

SurfaceFill::SurfaceFill(const TDraw3D& draw)
    : projection_(draw),
      eye_(draw.Center),
      width_(draw.Image.Width()),
      height_(draw.Image.Height()),
      key_(static_cast<std::size_t>(width_) * height_, 0.0f),
      id_(static_cast<std::size_t>(width_) * height_, 0u) {
  // Without a plane in front of the eye nothing is, and near_ stays 0 to say so.
  if (!(projection_.PlaneDistance() > 0.0)) return;
  near_ = std::max(kNearFraction * projection_.PlaneDistance(), std::numeric_limits<double>::min());
}

SurfaceFill::Vertex SurfaceFill::Project(TPoint3D p, double distance) const {
  const PixelPosition pixel = projection_.Pixel(p, distance);
  return {pixel.X, pixel.Y, 1.0 / distance, p.Z};
}

int SurfaceFill::Clip(const TPoint3D (&corners)[3], Vertex (&out)[2][3]) const {
  if (!(near_ > 0.0)) return 0;
  Vertex kept[4];
  int count = 0;
  for (int k = 0; k < 3; ++k) {
    const TPoint3D& a = corners[k];
    const TPoint3D& b = corners[(k + 1) % 3];
    const double da = projection_.Distance(a);
    const double db = projection_.Distance(b);
    if (da > near_) kept[count++] = Project(a, da);
    if ((da > near_) != (db > near_)) {
      const double t = (near_ - da) / (db - da);
      if (!std::isfinite(t)) continue;
      const TPoint3D crossing{a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t, a.Z + (b.Z - a.Z) * t};
      kept[count++] = Project(crossing, near_);
    }
  }
  int triangles = 0;
  for (int k = 2; k < count && triangles < 2; ++k) {
    out[triangles][0] = kept[0];
    out[triangles][1] = kept[k - 1];
    out[triangles][2] = kept[k];
    ++triangles;
  }
  return triangles;
}

// visit(corners, id, clipped parts, count) for each triangle of the strip, in a fixed order, so
// that painting meets the triangles and ids the first pass met.
template <class Visit>
void SurfaceFill::ForEachTriangle(const SurfaceGrid& grid, int strip, std::uint32_t firstId,
                                  Visit&& visit) const {
  const std::size_t start = grid.Starts[strip];
  const std::size_t next = grid.Starts[strip + 1];
  const int shared = std::min(grid.Counts[strip], grid.Counts[strip + 1]);
  std::uint32_t id = firstId;
  Vertex parts[2][3];
  for (int j = 0; j + 1 < shared; ++j) {
    const TPoint3D& p00 = grid.Points[start + j];
    const TPoint3D& p01 = grid.Points[start + j + 1];
    const TPoint3D& p10 = grid.Points[next + j];
    const TPoint3D& p11 = grid.Points[next + j + 1];
    const TPoint3D halves[2][3] = {{p00, p10, p11}, {p00, p11, p01}};
    for (const auto& corners : halves) {
      const int count = Clip(corners, parts);
      visit(corners, id, parts, count);
      ++id;
    }
  }
}

int SurfaceFill::AddGrid(const SurfaceGrid& grid) {
  GridEntry entry{&grid, nextId_, {}};
  const int strips = std::max(static_cast<int>(grid.Counts.size()) - 1, 0);
  for (int strip = 0; strip < strips; ++strip) {
    entry.StripFirstIds.push_back(nextId_);
    const int shared = std::min(grid.Counts[strip], grid.Counts[strip + 1]);
    const std::uint32_t firstId = nextId_;
    nextId_ += 2 * static_cast<std::uint32_t>(std::max(shared - 1, 0));
    ForEachTriangle(
        grid, strip, firstId,
        [&](const TPoint3D(&)[3], std::uint32_t id, const Vertex(&parts)[2][3], int count) {
          for (int t = 0; t < count; ++t) {
            const Vertex& a = parts[t][0];
            const Vertex& b = parts[t][1];
            const Vertex& c = parts[t][2];
            RasterizeTriangle(
                a, b, c, width_, height_, [&](int x, int y, double wa, double wb, double wc) {
                  const auto key = static_cast<float>(wa * a.Key + wb * b.Key + wc * c.Key);
                  const std::size_t at = static_cast<std::size_t>(y) * width_ + x;
                  if (key > key_[at]) {
                    key_[at] = key;
                    id_[at] = id;
                  }
                });
          }
        });
  }
  grids_.push_back(std::move(entry));
  return static_cast<int>(grids_.size()) - 1;
}

void SurfaceFill::PaintStrip(TDraw3D& draw, int grid, int strip, const ColourScale& scale,
                             bool shade, FillLayer* layer) const {
  if (grid < 0 || grid >= static_cast<int>(grids_.size())) return;
  const GridEntry& entry = grids_[grid];
  if (strip < 0 || strip >= static_cast<int>(entry.StripFirstIds.size())) return;
  if (draw.Image.Width() != width_ || draw.Image.Height() != height_) return;
  if (layer != nullptr && (layer->Width != width_ || layer->Height != height_)) {
    layer->Width = width_;
    layer->Height = height_;
    layer->Rgba.assign(static_cast<std::size_t>(width_) * height_ * 4, 0);
  }
  const PaletteTable& colours = PaletteColours(scale.Colours);
  int changedLeft = width_, changedTop = height_, changedRight = -1, changedBottom = -1;
  ForEachTriangle(
      *entry.Grid, strip, entry.StripFirstIds[strip],
      [&](const TPoint3D(&corners)[3], std::uint32_t id, const Vertex(&parts)[2][3], int count) {
        double lighting = 1.0;
        if (shade && count > 0) {
          const TPoint3D& a = corners[0];
          const TPoint3D& b = corners[1];
          const TPoint3D& c = corners[2];
          const double u[3] = {b.X - a.X, b.Y - a.Y, b.Z - a.Z};
          const double v[3] = {c.X - a.X, c.Y - a.Y, c.Z - a.Z};
          const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                               u[0] * v[1] - u[1] * v[0]};
          const double e[3] = {eye_.X - (a.X + b.X + c.X) / 3, eye_.Y - (a.Y + b.Y + c.Y) / 3,
                               eye_.Z - (a.Z + b.Z + c.Z) / 3};
          const double cosine = (n[0] * e[0] + n[1] * e[1] + n[2] * e[2]) /
                                (std::hypot(n[0], n[1], n[2]) * std::hypot(e[0], e[1], e[2]));
          lighting = std::isfinite(cosine) ? 0.5 + 0.5 * std::fabs(cosine) : 1.0;
        }
        for (int t = 0; t < count; ++t) {
          const Vertex& a = parts[t][0];
          const Vertex& b = parts[t][1];
          const Vertex& c = parts[t][2];
          RasterizeTriangle(
              a, b, c, width_, height_, [&](int x, int y, double wa, double wb, double wc) {
                const std::size_t at = static_cast<std::size_t>(y) * width_ + x;
                if (id_[at] != id) return;
                const double key = wa * a.Key + wb * b.Key + wc * c.Key;
                const double z = (wa * a.Key * a.Z + wb * b.Key * b.Z + wc * c.Key * c.Z) / key;
                Rgb colour = colours[PaletteIndex(scale.Fraction(z))];
                if (lighting != 1.0) {
                  colour.Red = static_cast<std::uint8_t>(colour.Red * lighting + 0.5);
                  colour.Green = static_cast<std::uint8_t>(colour.Green * lighting + 0.5);
                  colour.Blue = static_cast<std::uint8_t>(colour.Blue * lighting + 0.5);
                }
                if (layer != nullptr) {
                  std::uint8_t* out = layer->Rgba.data() + 4 * at;
                  out[0] = colour.Red;
                  out[1] = colour.Green;
                  out[2] = colour.Blue;
                  out[3] = 255;
                }
                std::uint8_t* pixel = draw.Image.ScanLine(y) + 3 * x;
                if (pixel[0] != 255 || pixel[1] != 255 || pixel[2] != 255) return;
                pixel[0] = colour.Blue;
                pixel[1] = colour.Green;
                pixel[2] = colour.Red;
                changedLeft = std::min(changedLeft, x);
                changedRight = std::max(changedRight, x);
                changedTop = std::min(changedTop, y);
                changedBottom = std::max(changedBottom, y);
              });
        }
      });
  if (changedRight >= 0)
    draw.Image.MarkChanged(changedLeft, changedTop, changedRight, changedBottom);
}

}  // namespace graph3d
