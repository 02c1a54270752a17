// Filled surfaces: every pixel that sees a cell of the grid takes the colour of the height seen
// through its centre. Each cell is its two triangles, split along the diagonal from (x, y) to
// (x + step, y + step) as the hidden lines split it. A first pass keeps, per pixel, the nearest
// triangle by the eye's key (eye_triangles.h) and the palette entry of the height there,
// interpolated so that it is the height in space; painting then colours a strip's pixels from
// what the pass kept.
//
// Coverage is tested at pixel centres with edge functions that two triangles sharing an edge
// compute alike, and a top-left rule for centres on an edge, so that no centre is lost or
// painted twice.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "axes.h"
#include "colour_map.h"
#include "draw_state.h"
#include "eye_triangles.h"
#include "hidden_lines.h"
#include "page_block.h"
#include "plot_run.h"
#include "processor.h"
#include "projection.h"

namespace graph3d {

std::string_view SurfaceStyleName(SurfaceStyle style);
// False for a name that is none of them (matched exactly, in lower case).
bool SurfaceStyleFromName(std::string_view name, SurfaceStyle& style);
inline constexpr SurfaceStyle kSurfaceStyles[] = {SurfaceStyle::kMesh, SurfaceStyle::kSurface,
                                                  SurfaceStyle::kFilled};

// Mesh lines over a filled surface: black, the one colour darker than the darkest entry of every
// palette, so the lines stay apart from the fill at its low end too.
inline constexpr Rgb kSurfaceLineColour{0, 0, 0};

// Heights onto a palette: t = (z - Low) / (High - Low), and t = 0.5 when Low equals High.
struct ColourScale {
  double Low = 0.0;
  double High = 0.0;
  Palette Colours = Palette::kViridis;
  double Fraction(double z) const {
    if (!(High > Low)) return 0.5;
    return (z - Low) / (High - Low);
  }
  Rgb ColourOf(double z) const { return PaletteColours(Colours)[PaletteIndex(Fraction(z))]; }
};

// The palette position of height z on a scale, 255 t + 1/2: affine in z, so that weighted by 1/w
// it stays affine across the picture and a filled pixel takes one division instead of two.
struct PalettePosition {
  double PerZ, AtZero;
  explicit PalettePosition(const ColourScale& scale) {
    const double top = kPaletteSize - 1;
    if (scale.High > scale.Low) {
      PerZ = top / (scale.High - scale.Low);
      AtZero = 0.5 - scale.Low * PerZ;
    } else {
      PerZ = 0.0;
      AtZero = 0.5 * top + 0.5;
    }
  }
};

// The least and greatest finite heights of a grid (Low > High when it has none).
ZRange HeightRange(const SurfaceGrid& grid);

// The fill's pixels on their own, for a picture that keeps them apart from the lines: four bytes
// a pixel, red, green, blue and alpha (255 filled, 0 not), rows from the top.
struct FillLayer {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Rgba;
  bool Empty() const { return Rgba.empty(); }
};

class SurfaceFill {
 public:
  // The view as draw has it now: viewing, window mapping, image size. Every grid's triangles go
  // into the first pass, so the nearest cell of any of them wins each pixel. Never faults. The
  // grids must outlive the fill. The work is shared among `threads` (0: one per core): a
  // coarse mesh's rows of the picture, each thread meeting every triangle in the run's order; a
  // fine mesh's strips, each thread into buffers of its own, merged so that the first triangle
  // in the run's order wins a tie. Either way the pixels are those of one thread.
  // With depth, the hidden lines' depth of the same view and grids is made in the same pass,
  // each triangle's rows found once for both: the same depth as SurfaceDepth's own.
  // Each pixel keeps the palette entry of the height it sees, on scale.
  SurfaceFill(const TDraw3D& draw, std::span<const SurfaceGrid> grids, const ColourScale& scale,
              int threads = 0, std::optional<SurfaceDepth>* depth = nullptr);

  // Colours the pixels won by the cells between curves `strip` and `strip` + 1 of grid number
  // `grid` (its place in the span).
  // Only white pixels are written, so lines drawn before stay over the fill; the pixels also go
  // into layer, when given. With shade, each triangle's colour is scaled by
  // 0.5 + 0.5 |cos a|, a the angle between its normal and the direction to the eye.
  void PaintStrip(TDraw3D& draw, int grid, int strip, bool shade, FillLayer* layer) {
    PaintStrips(draw, grid, strip, strip + 1, shade, layer, 1);
  }
  // The same for strips [first, end) at once, shared among `threads` (0: one per core): no two
  // strips win a pixel, so the order they are painted in changes nothing.
  void PaintStrips(TDraw3D& draw, int grid, int first, int end, bool shade, FillLayer* layer,
                   int threads);

  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  struct GridEntry {
    const SurfaceGrid* Grid;
    int FirstStrip;                            // its strips' numbers among all grids' strips
    std::vector<std::uint32_t> StripFirstIds;  // ids run strip by strip, two per cell
  };

  // What the first pass keeps per pixel, in one block: fewer pages, each a fault, than three.
  // Undefined until cleared.
  struct Nearest {
    Nearest(std::size_t pixels, int width);
    // No triangle at the pixels of rows [top, end).
    void ClearRows(std::size_t top, std::size_t end) {
      std::fill(Key + top * Width, Key + end * Width, 0.0f);
      std::fill(Id + top * Width, Id + end * Width, 0u);
      std::fill(Covered + top * RowWords, Covered + end * RowWords, 0u);
    }
    Nearest(const Nearest&) = delete;
    Nearest& operator=(const Nearest&) = delete;
    std::size_t Pixels;
    std::size_t Width;
    std::size_t RowWords;  // Covered's words per row
    std::size_t Words;     // Covered's words
    PageArray<std::uint8_t> Block;
    // Bit x % 64 of word x / 64 of a row: whether Id is not 0 there. A whole picture's paint
    // reads it rather than the ids, a thirty-second of their bytes.
    std::uint64_t* Covered;
    float* Key;         // the nearest triangle's key, 0 where none
    std::uint32_t* Id;  // its id, 0 where none; ids grow in the run's order
    // The palette entry of the height seen there, where Id is not 0: a byte where the height
    // would take eight.
    std::uint8_t* Entry;
  };
  // With depths, the triangle's depth goes there too; rows top to bottom alone.
  [[gnu::always_inline]] inline void Cover(Nearest& nearest, float* depths,
                                           const EyeTriangles::Vertex& a,
                                           const EyeTriangles::Vertex& b,
                                           const EyeTriangles::Vertex& c, std::uint32_t id, int top,
                                           int bottom) const;
  // The first pass with every thread over all triangles, each in its own rows of the picture.
  void CoverInBands(int threads, std::optional<SurfaceDepth>* depth);
  static std::uint32_t IdOf(const GridEntry& entry, EyeTriangles::Place place) {
    return entry.StripFirstIds[place.Strip] + 2 * static_cast<std::uint32_t>(place.Cell) +
           (place.Second ? 1 : 0);
  }
  std::size_t Points() const {
    std::size_t points = 0;
    for (const GridEntry& entry : grids_)
      points += entry.Grid->Points.size();
    return points;
  }
  // The pixels each strip won, found once, after the last grid was added.
  void SortPixelsByStrip();
  // 0.5 + 0.5 |cos a| for the triangle of a pixel's id.
  double Lighting(std::uint32_t id) const;

  EyeTriangles triangles_;
  ColourScale scale_;
  PalettePosition palette_;  // scale_'s, worked out once rather than for every triangle
  TPoint3D eye_;             // for shading: the direction to the eye
  int width_ = 0;
  int height_ = 0;
  int threads_ = 0;
  // Per pixel, kept between runs by the page blocks: a frame asks for the same again.
  Nearest nearest_;
  std::vector<GridEntry> grids_;
  PageArray<int> stripOfId_;  // id 0 is none
  // Per strip of every grid in turn, its first id; last, one past the last id.
  std::vector<std::uint32_t> firstIds_;
  int strips_ = 0;
  bool sorted_ = false;
  bool wideLanes_ = WideLanes();
  // Whether nearest_.Covered holds every thread's pixels: the threads that split the strips
  // keep their own, and only their ids are merged.
  bool covered_ = false;
  std::vector<std::uint32_t> stripStarts_;  // per strip, where its pixels start in pixels_
  PageArray<std::uint32_t> pixels_;         // pixel indices, strip by strip
};

}  // namespace graph3d
