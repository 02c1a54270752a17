/*
 * Reads a picture size typed as two numbers joined by an x, refusing malformed or out-of-range
 * text, and separately clamps a size already given as numbers.
 */
#include "view_size.h"

#include <algorithm>
#include <charconv>

namespace graph3d {
namespace {

// A side in plain digits within range; 0 for anything else.
int SideOf(const char* first, const char* last) {
  // Five characters cannot overflow an int, and 08192 with its leading zero still passes.
  if (first == last || last - first > 5) return 0;
  int value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end != last) return 0;
  return value >= kSmallestViewSide && value <= kLargestViewSide ? value : 0;
}

}  // namespace

std::optional<ViewSize> ParseViewSize(const std::string& text) {
  const std::size_t cross = text.find_first_of("xX");
  if (cross == std::string::npos) return std::nullopt;
  const char* begin = text.data();
  // from_chars takes a sign; a side does not.
  if (text.find_first_of("+-") != std::string::npos) return std::nullopt;
  const int width = SideOf(begin, begin + cross);
  // A second x falls into this part: for 640x480x2, from_chars stops after 480, short of the end,
  // and the size is refused.
  const int height = SideOf(begin + cross + 1, begin + text.size());
  if (width == 0 || height == 0) return std::nullopt;
  return ViewSize{width, height};
}

ViewSize ClampedViewSize(int width, int height) {
  return {std::clamp(width, kSmallestViewSide, kLargestViewSide),
          std::clamp(height, kSmallestViewSide, kLargestViewSide)};
}

}  // namespace graph3d
