// Raster drawing: the image buffer's size and clearing, the integer line rasteriser, and
// projected segments and polylines. Colours are passed red, green, blue and stored blue first.
#pragma once

#include <cstdint>

#include "draw_state.h"

namespace graph3d {

struct TPixelPoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;
};

void SetImageSize(TDraw3D& draw, int width, int height);
void ClearImage(TDraw3D& draw, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// A line one pixel wide, drawn whole or not at all: nothing when an end lies outside the image.
void DrawLine(TDraw3D& draw, TPixelPoint first, TPixelPoint second, std::uint8_t red,
              std::uint8_t green, std::uint8_t blue);

void DrawSegment(TDraw3D& draw, TPoint3D first, TPoint3D second, std::uint8_t red,
                 std::uint8_t green, std::uint8_t blue);

// count points give count - 1 segments; count must not exceed the buffer.
void DrawPolyline(TDraw3D& draw, const TCurve& points, std::uint16_t count, std::uint8_t red,
                  std::uint8_t green, std::uint8_t blue);

}  // namespace graph3d
