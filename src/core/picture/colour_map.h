// Colour maps: 256-entry tables that turn a value in [0, 1] into a colour, for filled surfaces
// and their colour bar.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace graph3d {

struct Rgb {
  std::uint8_t Red = 0;
  std::uint8_t Green = 0;
  std::uint8_t Blue = 0;
};

enum class Palette { kViridis, kCividis, kTurbo, kGrey };

inline constexpr int kPaletteSize = 256;
using PaletteTable = std::array<Rgb, kPaletteSize>;

const PaletteTable& PaletteColours(Palette palette);

// The names the command line and the menus use, in the order they list them.
inline constexpr std::array<Palette, 4> kPalettes = {Palette::kViridis, Palette::kCividis,
                                                     Palette::kTurbo, Palette::kGrey};
std::string_view PaletteName(Palette palette);
// False for a name that is none of them (names are matched exactly, in lower case).
bool PaletteFromName(std::string_view name, Palette& palette);

// The entry for t in [0, 1]: round(255 t), t outside clamped, a NaN at the middle.
inline int PaletteIndex(double t) {
  if (!(t >= 0.0)) return t < 0.0 ? 0 : kPaletteSize / 2;
  if (t >= 1.0) return kPaletteSize - 1;
  return static_cast<int>(t * (kPaletteSize - 1) + 0.5);
}

}  // namespace graph3d
