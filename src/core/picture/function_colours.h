// The pens of the functions drawn in one view: the first is the classic red, the others a
// fixed series chosen to read apart from it and from each other on white, also for eyes
// without red, green or blue cones (each has a contrast of at least 3:1 against white).
#pragma once

#include <array>
#include <cstdint>

namespace graph3d {

struct RgbColour {
  std::uint8_t Red = 0;
  std::uint8_t Green = 0;
  std::uint8_t Blue = 0;
  friend bool operator==(const RgbColour&, const RgbColour&) = default;
};

// How many functions one view draws at most.
inline constexpr int kMaxFunctions = 8;

inline constexpr std::array<RgbColour, kMaxFunctions> kFunctionColours = {{
    {255, 0, 0},      // red
    {0, 114, 178},    // blue
    {0, 158, 115},    // bluish green
    {204, 121, 167},  // reddish purple
    {0, 0, 0},        // black
    {153, 153, 51},   // olive
    {136, 34, 85},    // wine
    {51, 34, 136},    // indigo
}};

// The pen of function `index` (from 0, the panel's); beyond the series it repeats.
constexpr RgbColour FunctionColour(int index) {
  return kFunctionColours[static_cast<std::size_t>(index < 0 ? 0 : index % kMaxFunctions)];
}

}  // namespace graph3d
