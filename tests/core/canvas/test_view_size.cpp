/*
 * Checks how a picture size is read from text such as 750x500 and how a pair of numbers is forced
 * into the allowed range. The parser refuses whatever does not fit, with an empty optional, while
 * the clamp always gives a usable size.
 */
#include <gtest/gtest.h>

#include <optional>

#include "view_size.h"

namespace graph3d {
namespace {

TEST(ViewSize, ParsesWidthByHeightWithinRange) {
  struct Case {
    const char* text;
    std::optional<ViewSize> size;
  };
  // Sides run from 16 to 8192, both included. Leading zeros pass in 08192x016, but the nine digits
  // of 000000750 are refused although their value fits.
  const Case cases[] = {
      {"750x500", ViewSize{750, 500}},
      {"1920X1080", ViewSize{1920, 1080}},
      {"16x8192", ViewSize{16, 8192}},
      {"08192x016", ViewSize{8192, 16}},
      {"15x500", std::nullopt},
      {"750x8193", std::nullopt},
      {"0x0", std::nullopt},
      {"", std::nullopt},
      {"x", std::nullopt},
      {"750", std::nullopt},
      {"750x", std::nullopt},
      {"x500", std::nullopt},
      {"750*500", std::nullopt},
      {"750x500x2", std::nullopt},
      {"+750x500", std::nullopt},
      {"750x-500", std::nullopt},
      {" 750x500", std::nullopt},
      {"750x500 ", std::nullopt},
      {"750.0x500", std::nullopt},
      {"1e3x500", std::nullopt},
      {"000000750x500", std::nullopt},
      {"99999999999999999999x500", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseViewSize(c.text), c.size);
  }
}

TEST(ViewSize, ClampsEachSideIntoRange) {
  // The outer parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(ClampedViewSize(0, -5), (ViewSize{kSmallestViewSide, kSmallestViewSide}));
  EXPECT_EQ(ClampedViewSize(20000, 600), (ViewSize{kLargestViewSide, 600}));
  EXPECT_EQ(ClampedViewSize(750, 500), ViewSize{});
}

}  // namespace
}  // namespace graph3d
