#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "image_buffer.h"
#include "text_raster.h"

namespace graph3d {
namespace {

constexpr std::uint8_t kTextGrey = 64;

void Fill(ImageBuffer& image, std::uint8_t value) {
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < 3 * image.Width(); ++x)
      image.ScanLine(y)[x] = value;
}

TEST(TextRaster, DejaVuSansIsFound) {
  // The set-up installs it; without it every label would silently go.
  ASSERT_TRUE(TextAvailable());
  const TextExtent digit = MeasureText("0");
  EXPECT_GT(digit.Width, 0);
  EXPECT_GT(digit.Ascent, 0);
  EXPECT_GT(digit.Descent, 0);
  EXPECT_LE(digit.Ascent + digit.Descent, 2 * kLabelPixelSize);
  // Advances add up: a box measured for a label is the box the label takes.
  EXPECT_EQ(MeasureText("-0.25").Width, MeasureText("-").Width + MeasureText("0").Width +
                                            MeasureText(".").Width + MeasureText("2").Width +
                                            MeasureText("5").Width);
  EXPECT_EQ(MeasureText("").Width, 0);
  // A character outside the labels' set takes no room.
  EXPECT_EQ(MeasureText("1\x01").Width, MeasureText("1").Width);
}

TEST(TextRaster, BlendsGreyIntoWhiteOnlyAndStaysInItsBox) {
  ASSERT_TRUE(TextAvailable());
  ImageBuffer image;
  image.Resize(40, 30);
  Fill(image, 255);
  // A red pixel in the middle of the "8", where its strokes cross.
  const TextExtent extent = MeasureText("8");
  const int originX = 10;
  const int baseline = 20;
  int redX = -1, redY = -1;
  {
    ImageBuffer probe;
    probe.Resize(40, 30);
    Fill(probe, 255);
    DrawText(probe, originX, baseline, "8", 0);
    for (int y = 0; y < 30 && redX < 0; ++y)
      for (int x = 0; x < 40; ++x)
        if (probe.ScanLine(y)[3 * x] < 64) {
          redX = x;
          redY = y;
          break;
        }
  }
  ASSERT_GE(redX, 0) << "no dark pixel in an 8";
  std::uint8_t* red = image.ScanLine(redY) + 3 * redX;
  red[0] = 0;
  red[1] = 0;
  red[2] = 255;

  DrawText(image, originX, baseline, "8", kTextGrey);
  EXPECT_EQ(red[0], 0);
  EXPECT_EQ(red[1], 0);
  EXPECT_EQ(red[2], 255);
  int grey = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const std::uint8_t* p = image.ScanLine(y) + 3 * x;
      if (x == redX && y == redY) continue;
      SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
      // Grey between the text's level and white, never a colour.
      EXPECT_EQ(p[0], p[1]);
      EXPECT_EQ(p[1], p[2]);
      EXPECT_GE(p[0], kTextGrey);
      if (p[0] == 255) continue;
      ++grey;
      EXPECT_GE(x, originX - 1);
      EXPECT_LE(x, originX + extent.Width);
      EXPECT_GE(y, baseline - extent.Ascent);
      EXPECT_LT(y, baseline + extent.Descent);
    }
  EXPECT_GT(grey, 10);
}

TEST(TextRaster, ClipsAtTheImageEdges) {
  ASSERT_TRUE(TextAvailable());
  ImageBuffer image;
  image.Resize(12, 8);
  Fill(image, 255);
  // Every corner and beyond; the sanitizer build catches a write outside the rows.
  for (int x : {-30, -4, 6, 10, 40})
    for (int baseline : {-20, 2, 6, 12, 30})
      DrawText(image, x, baseline, "-123", 0);
  int changed = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x)
      changed += image.ScanLine(y)[3 * x] != 255;
  EXPECT_GT(changed, 0);
}

}  // namespace
}  // namespace graph3d
