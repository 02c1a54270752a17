#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "image_compare.h"
#include "raster.h"
#include "render.h"
#include "svg_picture.h"

namespace graph3d {
namespace {

struct Recorded {
  std::unique_ptr<TDraw3D> raster = std::make_unique<TDraw3D>();
  std::unique_ptr<TDraw3D> recorded = std::make_unique<TDraw3D>();
  VectorPicture vector;
  RenderOutcome plain;
  RenderOutcome withRecorder;
};

Recorded RenderBoth(const PanelTexts& texts) {
  Recorded r;
  r.plain = Render(*r.raster, texts);
  VectorRecorder recorder(r.vector);
  RenderOptions options;
  options.Plot.Drawer = &recorder;
  r.withRecorder = Render(*r.recorded, texts, options);
  return r;
}

std::int32_t Pixel(double centre) {
  return static_cast<std::int32_t>(std::lround(centre - 0.5));
}

struct PanelCase {
  const char* name;
  void (*edit)(PanelTexts&);
};

const PanelCase kPanels[] = {
    {"defaults", [](PanelTexts&) {}},
    {"turned ripple",
     [](PanelTexts& t) {
       t.Rov = "sin(x)*cos(y)";
       t.Alfa = "75";
       t.Beta = "20";
     }},
    {"running off the top", [](PanelTexts& t) { t.Rov = "x^2-y^2"; }},
    {"stopped by an error", [](PanelTexts& t) { t.Rov = "1/x"; }},
    {"faulting window", [](PanelTexts& t) { t.X1 = t.X2 = "1"; }},
};

// The recorder draws exactly what the plain run draws, and the segments it keeps, rounded to
// pixels and drawn again, give the same picture: nothing missing, nothing extra.
TEST(VectorRecorder, HoldsExactlyTheSegmentsTheRasterDraws) {
  for (const PanelCase& c : kPanels) {
    SCOPED_TRACE(c.name);
    PanelTexts texts;
    c.edit(texts);
    const Recorded r = RenderBoth(texts);
    EXPECT_EQ(r.plain.Ending, r.withRecorder.Ending);
    EXPECT_EQ(r.plain.Text, r.withRecorder.Text);
    EXPECT_TRUE(SameImage(r.raster->Image, r.recorded->Image));

    auto redrawn = std::make_unique<TDraw3D>();
    SetImageSize(*redrawn, kViewWidth, kViewHeight);
    ClearImage(*redrawn, 255, 255, 255);
    std::size_t segments = 0;
    for (const auto& curve : r.vector.Curves) {
      for (const VectorSegment& s : curve) {
        DrawLine(*redrawn, {Pixel(s.X1), Pixel(s.Y1)}, {Pixel(s.X2), Pixel(s.Y2)}, 255, 0, 0);
        ++segments;
      }
    }
    EXPECT_TRUE(SameImage(r.raster->Image, redrawn->Image));
    if (r.plain.Ending == RenderEnding::kDrawn) {
      EXPECT_EQ(r.vector.Curves.size(), 80u);
      EXPECT_GT(segments, 0u);
    }
  }
}

// Reads the numbers of a path's d attribute back: "M x y L x y L x y M ...".
std::vector<std::vector<double>> PathNumbers(const std::string& svg) {
  std::vector<std::vector<double>> paths;
  std::size_t at = 0;
  while ((at = svg.find("<path d=\"", at)) != std::string::npos) {
    at += 9;
    const std::size_t end = svg.find('"', at);
    std::string d = svg.substr(at, end - at);
    for (char& ch : d)
      if (ch == 'M' || ch == 'L') ch = ' ';
    std::istringstream numbers(d);
    std::vector<double> values;
    double value;
    while (numbers >> value)
      values.push_back(value);
    paths.push_back(values);
    at = end;
  }
  return paths;
}

TEST(SvgText, OnePathPerCurveThroughTheRecordedPoints) {
  PanelTexts texts;
  texts.Rov = "x^2-y^2";  // some segments leave the image and are dropped
  const Recorded r = RenderBoth(texts);
  const std::string svg = SvgText(r.vector);
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find("width=\"750\" height=\"500\" viewBox=\"0 0 750 500\""), std::string::npos);
  EXPECT_NE(svg.find("<rect width=\"750\" height=\"500\" fill=\"#ffffff\"/>"), std::string::npos);
  EXPECT_NE(svg.find("stroke=\"#ff0000\" stroke-width=\"1\""), std::string::npos);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");

  const std::vector<std::vector<double>> paths = PathNumbers(svg);
  std::size_t curve = 0;
  for (const auto& segments : r.vector.Curves) {
    if (segments.empty()) continue;
    ASSERT_LT(curve, paths.size());
    const std::vector<double>& numbers = paths[curve++];
    // Every segment's end is in the path, in order, to two decimals; its start too where it
    // does not continue the segment before it.
    std::size_t n = 0;
    const VectorSegment* previous = nullptr;
    for (const VectorSegment& s : segments) {
      if (previous == nullptr || previous->X2 != s.X1 || previous->Y2 != s.Y1) {
        ASSERT_LT(n + 1, numbers.size());
        EXPECT_NEAR(numbers[n++], s.X1, 0.0051);
        EXPECT_NEAR(numbers[n++], s.Y1, 0.0051);
      }
      ASSERT_LT(n + 1, numbers.size());
      EXPECT_NEAR(numbers[n++], s.X2, 0.0051);
      EXPECT_NEAR(numbers[n++], s.Y2, 0.0051);
      previous = &s;
    }
    EXPECT_EQ(n, numbers.size());
  }
  EXPECT_EQ(curve, paths.size());
  // The surface runs off the top: some curves lost segments, so some paths have a gap.
  EXPECT_NE(svg.find(" M"), std::string::npos);
}

// A PNG holds the image's pixels exactly, with a palette of the fewest bits while the picture
// has at most 256 colours (a mesh, a filled surface), and as RGB beyond that. A byte-a-pixel
// palette is compressed in two parts split where the colours change most: the split falls at
// the top, in the middle and with one row at the picture's edge. The colours are collected from
// the two halves of the picture at once: halves that fit alone but not together, and halves
// sharing their colours.
TEST(PictureFiles, PngHoldsTheImagesPixelsWithAPaletteWhereOneFits) {
  struct Case {
    int colours;  // beside white
    bool palette;
    int width = 97, height = 61;
    bool spread = false;    // over every row, not the first few
    bool mirrored = false;  // each colour also in the row mirrored about the middle
  };
  for (const Case& c :
       {Case{0, true}, Case{1, true}, Case{3, true}, Case{14, true}, Case{200, true},
        Case{255, true}, Case{256, false}, Case{5000, false}, Case{255, true, 97, 61, true},
        Case{200, true, 300, 1}, Case{200, true, 1, 300, true}, Case{300, false, 97, 61, true},
        Case{255, true, 97, 61, true, true}}) {
    SCOPED_TRACE(testing::Message()
                 << c.colours << " colours, " << c.width << " x " << c.height
                 << (c.spread ? ", spread" : "") << (c.mirrored ? ", mirrored" : ""));
    ImageBuffer image;
    image.Resize(c.width, c.height);
    for (int y = 0; y < c.height; ++y)
      std::memset(image.ScanLine(y), 255, 3 * static_cast<std::size_t>(c.width));
    for (int k = 0; k < c.colours; ++k) {
      const int x = c.spread ? k * 7 % c.width : k % c.width;
      const int y = c.spread ? k % c.height : k / c.width % c.height;
      for (const int row : {y, c.mirrored ? c.height - 1 - y : y}) {
        std::uint8_t* pixel = image.ScanLine(row) + 3 * x;
        pixel[0] = static_cast<std::uint8_t>(k);
        pixel[1] = static_cast<std::uint8_t>(k >> 8);
        pixel[2] = static_cast<std::uint8_t>(7 * k);
      }
    }
    const std::string path = testing::TempDir() + "palette.png";
    std::string why;
    ASSERT_TRUE(WritePng(image, path, why)) << why;
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&png, path.c_str()));
    EXPECT_EQ((png.format & PNG_FORMAT_FLAG_COLORMAP) != 0, c.palette);
    png.format = PNG_FORMAT_BGR;
    std::vector<std::uint8_t> bgr(PNG_IMAGE_SIZE(png));
    ASSERT_TRUE(png_image_finish_read(&png, nullptr, bgr.data(), 0, nullptr)) << png.message;
    ASSERT_EQ(png.width, static_cast<unsigned>(c.width));
    ASSERT_EQ(png.height, static_cast<unsigned>(c.height));
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(c.width);
    for (int y = 0; y < c.height; ++y)
      ASSERT_EQ(std::memcmp(bgr.data() + rowBytes * y, image.ScanLine(y), rowBytes), 0) << y;
    std::remove(path.c_str());
  }
}

TEST(PictureFiles, UnwritablePathGivesTheSystemsReason) {
  auto draw = std::make_unique<TDraw3D>();
  Render(*draw, PanelTexts{});
  std::string why;
  EXPECT_FALSE(WritePng(draw->Image, "/nonexistent folder/picture.png", why));
  EXPECT_EQ(why, std::strerror(ENOENT));
  why.clear();
  EXPECT_FALSE(WriteTextFile("<svg/>", "/nonexistent folder/picture.svg", why));
  EXPECT_EQ(why, std::strerror(ENOENT));
  // A full disk shows at the latest when the file is closed.
  why.clear();
  EXPECT_FALSE(WriteTextFile(std::string(1 << 16, 'x'), "/dev/full", why));
  EXPECT_EQ(why, std::strerror(ENOSPC));
  why.clear();
  EXPECT_FALSE(WritePng(draw->Image, "/dev/full", why));
  EXPECT_EQ(why, std::strerror(ENOSPC));
  // A filled surface's picture, a byte a pixel, whose image data is made in two parts: libpng
  // gives up while writing them, and they are still let go (a leak under the sanitizers if not).
  RenderOptions filled;
  filled.Plot.Style = SurfaceStyle::kFilled;
  Render(*draw, PanelTexts{}, filled);
  why.clear();
  EXPECT_FALSE(WritePng(draw->Image, "/dev/full", why));
  EXPECT_EQ(why, std::strerror(ENOSPC));
}

}  // namespace
}  // namespace graph3d
