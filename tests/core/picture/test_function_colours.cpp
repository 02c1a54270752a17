// The functions' pens: the first the classic red, the others apart from it and from each other
// on white, also as eyes without one kind of cone see them (the simulations of Machado,
// Oliveira and Fernandes, 2009, at full severity), measured in CIELAB.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "function_colours.h"

namespace graph3d {
namespace {

using Vector = std::array<double, 3>;
using Matrix = std::array<Vector, 3>;

double Linear(std::uint8_t channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

Vector LinearRgb(RgbColour colour) {
  return {Linear(colour.Red), Linear(colour.Green), Linear(colour.Blue)};
}

double RelativeLuminance(const Vector& rgb) {
  return 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
}

Vector Times(const Matrix& m, const Vector& v) {
  Vector out{};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k)
      out[i] += m[i][k] * v[k];
  for (double& c : out)
    c = std::clamp(c, 0.0, 1.0);
  return out;
}

Vector Lab(const Vector& rgb) {
  const double x = (0.4124 * rgb[0] + 0.3576 * rgb[1] + 0.1805 * rgb[2]) / 0.95047;
  const double y = 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
  const double z = (0.0193 * rgb[0] + 0.1192 * rgb[1] + 0.9505 * rgb[2]) / 1.08883;
  const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
  return {116.0 * f(y) - 16.0, 500.0 * (f(x) - f(y)), 200.0 * (f(y) - f(z))};
}

double Distance(const Vector& a, const Vector& b) {
  return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

TEST(FunctionColours, TheFirstIsRedAndTheRestReadApartOnWhite) {
  EXPECT_EQ(FunctionColour(0), (RgbColour{255, 0, 0}));
  const struct Vision {
    const char* name;
    Matrix simulation;
  } visions[] = {
      {"trichromat", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
      {"protanope",
       {{{0.152286, 1.052583, -0.204868},
         {0.114503, 0.786281, 0.099216},
         {-0.003882, -0.048116, 1.051998}}}},
      {"deuteranope",
       {{{0.367322, 0.860646, -0.227968},
         {0.280085, 0.672501, 0.047413},
         {-0.011820, 0.042940, 0.968881}}}},
      {"tritanope",
       {{{1.255528, -0.076749, -0.178779},
         {-0.078411, 0.930809, 0.147602},
         {0.004733, 0.691367, 0.303900}}}},
  };
  for (int i = 0; i < kMaxFunctions; ++i) {
    SCOPED_TRACE("pen " + std::to_string(i));
    // A 1-pixel line needs the contrast of large text (WCAG's 3:1) against the white image.
    const double contrast = 1.05 / (RelativeLuminance(LinearRgb(FunctionColour(i))) + 0.05);
    EXPECT_GE(contrast, 3.0);
    // Axes are grey: no pen is.
    const RgbColour pen = FunctionColour(i);
    EXPECT_FALSE(pen.Red == pen.Green && pen.Green == pen.Blue && pen.Red > 0);
    for (int j = 0; j < i; ++j) {
      for (const Vision& vision : visions) {
        SCOPED_TRACE(std::string(vision.name) + " against pen " + std::to_string(j));
        const Vector a = Lab(Times(vision.simulation, LinearRgb(FunctionColour(i))));
        const Vector b = Lab(Times(vision.simulation, LinearRgb(FunctionColour(j))));
        EXPECT_GE(Distance(a, b), 14.0);
      }
    }
  }
}

}  // namespace
}  // namespace graph3d
