// Short labels in the image: DejaVu Sans (found through fontconfig) rendered by FreeType,
// antialiased grey on white. The window and the command line get the same pixels because both
// come here.
#pragma once

#include <cstdint>
#include <string_view>

#include "image_buffer.h"

namespace graph3d {

// The labels' size, in pixels per em.
inline constexpr int kLabelPixelSize = 11;

// A text's box relative to its pen origin on the baseline: Width is the sum of the advances,
// Ascent and Descent the font's line extent above and below the baseline. All zero when no
// font could be loaded.
struct TextExtent {
  int Width = 0;
  int Ascent = 0;
  int Descent = 0;
};

// False when no font could be found or loaded; the labels are then left out.
bool TextAvailable();

TextExtent MeasureText(std::string_view text);

// Draws text with its pen origin at (x, baseline), in grey level `grey`, blending its coverage
// into white pixels only: a pixel of any other colour is left as it is, and so is anything
// outside the image. Characters the font lacks advance by nothing and draw nothing.
void DrawText(ImageBuffer& image, int x, int baseline, std::string_view text, std::uint8_t grey);

}  // namespace graph3d
