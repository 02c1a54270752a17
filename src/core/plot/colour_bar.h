// The colour bar beside a filled surface: the palette as a vertical bar at the image's right
// edge, low heights at the bottom, with ticks of z at the axes' round values and their texts in
// the axes' font, on a white ground of its own so that it reads over anything behind it.
#pragma once

#include <vector>

#include "axes.h"
#include "draw_state.h"
#include "surface_fill.h"

namespace graph3d {

// Pixels at the image's right edge that the bar and its texts take; Fit to Window keeps them
// free of the surface.
inline constexpr int kColourBarRoom = 72;

struct ColourBarPicture {
  // The bar's pixels, edges included in Left..Left+Width-1 and Top..Top+Height-1; the top row
  // shows High, the bottom row Low.
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  double Low = 0.0;
  double High = 0.0;
  Palette Colours = Palette::kViridis;
  // The white ground under the bar, its outline, ticks and texts.
  PixelRect Ground;
  std::vector<AxesLine> Lines;  // the outline and the ticks
  std::vector<AxesLabel> Labels;
  bool Empty() const { return Width <= 0 || Height <= 0; }
  // The palette entry row y of the bar shows (Top <= y < Top + Height).
  int IndexAtRow(int y) const;
};

// The bar for the scale in an image of the given size: it spans the scale's range, or, for a
// flat one, the range the axes would give it, so that its middle is the one height there is.
// Empty when the range is not finite or the image is too small for it.
ColourBarPicture LayOutColourBar(int imageWidth, int imageHeight, const ColourScale& scale);

// Paints the ground, the bar, the outline and ticks in kAxesLineGrey and the texts in
// kAxesLabelGrey, over whatever is there.
void PaintColourBar(TDraw3D& draw, const ColourBarPicture& bar);

}  // namespace graph3d
