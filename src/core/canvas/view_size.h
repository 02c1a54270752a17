// The image's size in pixels: the view window's client area, or what the command line asks for.
#pragma once

#include <optional>
#include <string>

#include "draw_state.h"

namespace graph3d {

// Below this a picture is too small to show a mesh; above it the image alone would take
// hundreds of megabytes.
inline constexpr int kSmallestViewSide = 16;
inline constexpr int kLargestViewSide = 8192;

struct ViewSize {
  int Width = kViewWidth;
  int Height = kViewHeight;
  friend bool operator==(const ViewSize&, const ViewSize&) = default;
};

// "WIDTHxHEIGHT" in plain digits, each side from kSmallestViewSide to kLargestViewSide;
// nothing for any other text.
std::optional<ViewSize> ParseViewSize(const std::string& text);

// Each side brought into kSmallestViewSide .. kLargestViewSide.
ViewSize ClampedViewSize(int width, int height);

}  // namespace graph3d
