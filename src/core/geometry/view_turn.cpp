#include "view_turn.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "number_text.h"

namespace graph3d {
namespace {

double TenthsOfDegree(double degrees) {
  return std::round(degrees * 10.0) / 10.0;
}

}  // namespace

std::string HorizontalAngleText(double degrees) {
  if (!std::isfinite(degrees)) degrees = 0.0;
  double turned = TenthsOfDegree(std::fmod(degrees, 360.0));
  if (turned < 0.0) turned += 360.0;
  if (turned >= 360.0) turned -= 360.0;
  return PlainFixedText(turned, 1);
}

std::string VerticalAngleText(double degrees) {
  if (!std::isfinite(degrees)) degrees = 0.0;
  return PlainFixedText(std::clamp(TenthsOfDegree(degrees), -90.0, 90.0), 1);
}

std::string DistanceText(double distance) {
  // An eye on the other side of the origin stays there: the limits hold the magnitude.
  const bool otherSide = distance < 0.0;
  double magnitude = otherSide ? -distance : distance;
  if (!(magnitude >= kSmallestDistance)) magnitude = kSmallestDistance;  // NaN too
  if (magnitude > kLargestDistance) magnitude = kLargestDistance;
  const int power = static_cast<int>(std::floor(std::log10(magnitude)));
  const int decimals = std::max(0, 2 - power);
  const double scale = std::pow(10.0, decimals);
  const double rounded = std::max(std::round(magnitude * scale) / scale, kSmallestDistance);
  return PlainFixedText(otherSide ? -rounded : rounded, decimals);
}

PerspectiveTexts Turned(const PerspectiveTexts& from, double rightPixels, double downPixels) {
  // The eye goes the other way round the z axis than the near side should move.
  const double alfa = ParseNumber(from.Alfa).Value - rightPixels * kDegreesPerPixel;
  const double beta = ParseNumber(from.Beta).Value + downPixels * kDegreesPerPixel;
  return {HorizontalAngleText(alfa), VerticalAngleText(beta), from.D};
}

PerspectiveTexts Zoomed(const PerspectiveTexts& from, double notches) {
  const double distance = ParseNumber(from.D).Value / std::pow(kZoomFactor, notches);
  return {from.Alfa, from.Beta, DistanceText(distance)};
}

}  // namespace graph3d
