// Turning and zooming the view by hand: new texts for the perspective fields from a drag, a
// wheel turn or a key. Every text is one that ParseNumber reads back as the value meant, with
// no exponent and at most a few decimals, so the panel shows plain numbers.
#pragma once

#include <string>

namespace graph3d {

// About a degree per two and a half pixels of drag.
inline constexpr double kDegreesPerPixel = 0.4;
// One arrow key press.
inline constexpr double kKeyStepDegrees = 5.0;
// The distance is divided by this per wheel notch toward the surface, or per "+".
inline constexpr double kZoomFactor = 1.1;
// Beyond these the distance's magnitude stops changing: zero would put the eye on the origin,
// and the largest keeps the text short.
inline constexpr double kSmallestDistance = 0.01;
inline constexpr double kLargestDistance = 1e6;

struct PerspectiveTexts {
  std::string Alfa;
  std::string Beta;
  std::string D;
};

// Degrees with one decimal at most ("30", "42.4"), the horizontal angle brought into
// [0, 360), the vertical one held within [-90, 90].
std::string HorizontalAngleText(double degrees);
std::string VerticalAngleText(double degrees);

// Three significant digits, the magnitude at least kSmallestDistance and at most
// kLargestDistance. The sign stays: a negative distance puts the eye on the other side of the
// origin, and zooming keeps it there.
std::string DistanceText(double distance);

// The view turned from the angles the texts give: a drag of (right, down) pixels moves the
// near side of the surface with the pointer. The distance text is kept.
PerspectiveTexts Turned(const PerspectiveTexts& from, double rightPixels, double downPixels);

// The eye moved toward the surface by notches (negative: away), kZoomFactor per notch;
// fractions of a notch come from fine-grained wheels. The angle texts are kept.
PerspectiveTexts Zoomed(const PerspectiveTexts& from, double notches);

}  // namespace graph3d
