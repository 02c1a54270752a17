// Raster drawing: the integer line rasteriser, and
// projected segments and polylines. Colours are passed red, green, blue and stored blue first.
#pragma once

#include <cstdint>
#include <utility>

#include "draw_state.h"
#include "projection.h"

namespace graph3d {

// A line one pixel wide, drawn whole or not at all: nothing when an end lies outside the image.
void DrawLine(TDraw3D& draw, TPixelPoint first, TPixelPoint second, std::uint8_t red,
              std::uint8_t green, std::uint8_t blue);

// Projects both ends (ProjectSegment) and draws the pixel line.
void DrawSegment(TDraw3D& draw, TPoint3D first, TPoint3D second, std::uint8_t red,
                 std::uint8_t green, std::uint8_t blue);

// count points give count - 1 segments, in buffer order. Points beyond the buffer's capacity
// are ignored. A fault while projecting ends the chain; the segments before it stay drawn.
void DrawPolyline(TDraw3D& draw, const TCurve& points, std::uint16_t count, std::uint8_t red,
                  std::uint8_t green, std::uint8_t blue);

// The rasteriser behind DrawLine, over any pixel target: target.Row(y) fetches row y and
// target.Set(row, x) writes pixel x of a fetched row. The image is the usual target; a target
// that records the calls shows the order of the writes and of the row fetches.
//
// Pixels go from the left end to the right end (a vertical line from first to second). The
// shallow and horizontal cases fetch a row only when it changes; the others step to a new row
// on every pixel. Integer arithmetic only; no pixel is written twice.
template <class Target>
void RasterizeLine(Target& target, std::int32_t width, std::int32_t height, TPixelPoint first,
                   TPixelPoint second) {
  // No clipping: a line with an end outside the image is dropped whole.
  if (first.X < 0 || first.X >= width || first.Y < 0 || first.Y >= height) return;
  if (second.X < 0 || second.X >= width || second.Y < 0 || second.Y >= height) return;

  std::int32_t dx = second.X - first.X;
  if (dx < 0) {
    std::swap(first, second);
    dx = -dx;
  }
  const std::int32_t x0 = first.X;
  const std::int32_t y0 = first.Y;
  const std::int32_t x1 = second.X;
  const std::int32_t y1 = second.Y;
  const std::int32_t dy = y1 - y0;

  std::int32_t x = x0;
  std::int32_t y = y0;
  auto row = target.Row(y);
  target.Set(row, x);

  if (dx == 0 && dy > 0) {  // vertical downward
    for (y = y0 + 1; y <= y1; ++y)
      target.Set(target.Row(y), x0);
  } else if (dx == 0) {  // vertical upward, or the single pixel already set
    for (y = y0 - 1; y >= y1; --y)
      target.Set(target.Row(y), x0);
  } else if (dy == 0) {  // horizontal
    for (x = x0 + 1; x <= x1; ++x)
      target.Set(row, x);
  } else if (dy == dx) {  // diagonal downward
    for (x = x0 + 1; x <= x1; ++x)
      target.Set(target.Row(++y), x);
  } else if (dy == -dx) {  // diagonal upward
    for (x = x0 + 1; x <= x1; ++x)
      target.Set(target.Row(--y), x);
  } else if (dy > 0 && dy > dx) {  // steep downward
    std::int32_t d = 2 * dx - dy;
    while (y < y1) {
      ++y;
      if (d > 0) {
        ++x;
        d += 2 * (dx - dy);
      } else {
        d += 2 * dx;
      }
      target.Set(target.Row(y), x);
    }
  } else if (dy > 0) {  // shallow downward
    std::int32_t d = 2 * dy - dx;
    while (x < x1) {
      ++x;
      if (d > 0) {
        row = target.Row(++y);
        d += 2 * (dy - dx);
      } else {
        d += 2 * dy;
      }
      target.Set(row, x);
    }
  } else if (-dy > dx) {  // steep upward
    const std::int32_t a = -dy;
    std::int32_t d = 2 * dx - a;
    while (y > y1) {
      --y;
      if (d > 0) {
        ++x;
        d += 2 * (dx - a);
      } else {
        d += 2 * dx;
      }
      target.Set(target.Row(y), x);
    }
  } else {  // shallow upward
    const std::int32_t a = -dy;
    std::int32_t d = 2 * a - dx;
    while (x < x1) {
      ++x;
      if (d > 0) {
        row = target.Row(--y);
        d += 2 * (a - dx);
      } else {
        d += 2 * a;
      }
      target.Set(row, x);
    }
  }
}

}  // namespace graph3d
