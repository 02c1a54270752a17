/*
 * Runs the graph3d command line, both inside the test process and as the built program, and
 * compares what it writes with what the core draws. The in-process tests pass option lists through
 * RunWith, which hands back the exit status and both output streams. They then set up the matching
 * fields and options by hand, call Render directly and compare the files pixel by pixel, byte by
 * byte or as SVG text. The core is therefore the yardstick: a match shows that the options reached
 * it as meant, not that its drawing is right. The ProgramBinary tests look at the built files
 * themselves: the libraries they need, the entry they export and the pictures they write. Files go
 * into temporary folders made by the tests.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "command_line.h"
#include "core_pictures.h"
#include "desktop_entry.h"
#include "error_report.h"
#include "float_fault.h"
#include "image_compare.h"
#include "plot_run.h"
#include "raster.h"
#include "render.h"
#include "svg_picture.h"
#include "view_size.h"

namespace graph3d {
namespace {

// The picture the core alone draws from these texts, faults and errors included.
std::unique_ptr<TDraw3D> CoreRender(const PanelTexts& texts) {
  auto draw = std::make_unique<TDraw3D>();
  // The outcome is dropped on purpose: a run that stops early still leaves its unfinished picture
  // in draw, and that is what the written file has to match.
  Render(*draw, texts);
  return draw;
}

// Compares pixel by pixel; false also when the file is not a 750 x 500 image.
bool PngEqualsImage(const QString& path, const ImageBuffer& expected) {
  // Naming the format makes Qt read the file as PNG whatever its ending. A missing or unreadable
  // file gives a null image, which the next test turns into false. The expected size comes from
  // the image passed in, so pictures of other sizes can be compared too.
  QImage png(path, "PNG");
  if (png.isNull() || png.width() != expected.Width() || png.height() != expected.Height())
    return false;
  // The core's buffer holds three bytes a pixel, blue first, so the decoded picture is brought to
  // the same layout before its bytes are compared.
  png = png.convertToFormat(QImage::Format_BGR888);
  for (int y = 0; y < png.height(); ++y) {
    // Rows are compared one at a time and over their pixel bytes alone. QImage pads a row to a
    // multiple of four bytes, so a row of 750 pixels has 2250 bytes of picture in 2252 of storage,
    // and the last two say nothing about the picture.
    if (std::memcmp(png.constScanLine(y), expected.ScanLine(y),
                    3 * static_cast<std::size_t>(png.width())) != 0)
      return false;
  }
  return true;
}

// What one in-process run left behind. Standard output and standard error are kept apart so that a
// test can require the first to stay empty while it checks the messages in the second.
struct Outcome {
  int status = -1;
  std::string out;
  std::string errors;
};

// Calls the command line as a function, with string streams in place of the real ones. The
// program's name goes in front because argument 0 is not an option; without it the first option
// would be taken for the name.
Outcome RunWith(const std::vector<std::string>& options) {
  std::ostringstream out;
  std::ostringstream errors;
  Outcome run;
  std::vector<std::string> arguments = {"graph3d"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  run.status = RunCommandLine(arguments, out, errors);
  run.out = out.str();
  run.errors = errors.str();
  return run;
}

// The run with --render path before the options.
Outcome RenderTo(const QString& path, const std::vector<std::string>& options) {
  // The output path comes before the caller's options, so a case that tests a missing value can
  // put its option last.
  std::vector<std::string> arguments = {"--render", path.toStdString()};
  arguments.insert(arguments.end(), options.begin(), options.end());
  return RunWith(arguments);
}

// A refused command line: exit status 2, exactly the text, and no picture left behind.
void ExpectRefused(const QString& path, const std::vector<std::string>& options,
                   const std::string& errors) {
  // Callers reuse one path for pictures that were drawn and for refusals. Without this removal, a
  // picture from an earlier case would still be there and fail the last check.
  QFile::remove(path);
  const Outcome run = RenderTo(path, options);
  EXPECT_EQ(run.status, kExitBadCommand);
  EXPECT_EQ(run.errors, errors);
  EXPECT_FALSE(QFile::exists(path));
}

// Standard error's first line, which holds the exact text a box would show.
std::string FirstLine(const std::string& text) {
  // The line end is kept, so expected texts end in a newline too: "Dělení nulou" followed by an
  // explanation gives "Dělení nulou\n". Text without a line end comes back whole, and empty text
  // stays empty.
  const std::size_t end = text.find('\n');
  return end == std::string::npos ? text : text.substr(0, end + 1);
}

// One command line and what must come of it. The errors field is compared with the first line of
// standard error alone, line end included; white tells whether the expected picture has no ink at
// all, as when a run stops before its first curve.
struct RenderCase {
  const char* name;
  std::vector<std::string> options;
  // What the panel would hold for the same picture; unset when the run never starts.
  std::function<void(PanelTexts&)> texts;
  int status;
  std::string errors;
  bool white;
};

// Each case is drawn twice, once from options and once from the field texts its function fills in,
// and the two pictures must be equal. Where a case gives no --y2, the command line works out the
// top edge itself, so the texts must spell out the result, such as 1.50 for the defaults.
TEST(CommandLine, WritesThePictureTheCoreDraws) {
  const RenderCase cases[] = {
      {"defaults", {}, [](PanelTexts& t) { t.Y2 = "1.50"; }, kExitDrawn, "", false},
      {"top edge from the aspect rule",
       {"--x2", "2"},
       [](PanelTexts& t) {
         // Moving the right edge changes the derived top edge from 1.50 to 0.83. The next case has
         // the same --x2 but gives --y2, which switches the derivation off.
         t.X2 = "2";
         t.Y2 = "0.83";
       },
       kExitDrawn,
       "",
       false},
      {"top edge given",
       {"--x2", "2", "--y2", "1.5"},
       [](PanelTexts& t) { t.X2 = "2"; },
       kExitDrawn,
       "",
       false},
      {"every field",
       {"--function", "sin(x)*cos(y)",
        "--x1",       "-4",
        "--x2=4",     "--y1",
        "-3",         "--bound-x1",
        "-3",         "--bound-x2",
        "3",          "--bound-y1",
        "-1",         "--bound-y2",
        "2.5",        "--horizontal-angle",
        "60",         "--vertical-angle",
        "20",         "--distance",
        "12"},
       [](PanelTexts& t) {
         // The values stand in the order of the PanelTexts fields. The fourth, 2.33, is the one
         // that no option gives: the window is 8 wide, the picture 750 x 500, so the height is 8 *
         // 500 / 750 = 5.33, and -3 + 5.33 = 2.33.
         t = {"-4", "4", "-3", "2.33", "-3", "3", "-1", "2.5", "60", "20", "12", "sin(x)*cos(y)"};
       },
       kExitDrawn,
       "",
       false},
      {"error text after twenty curves",
       {"--function", "1/x"},
       [](PanelTexts& t) {
         // The curves finished before the division by zero stay in the picture, so here the
         // derived top edge has to be right for the pixels to match, although the run ends in an
         // error.
         t.Y2 = "1.50";
         t.Rov = "1/x";
       },
       kExitRunStopped,
       "Dělení nulou\n",
       false},
      {"misspelt function",
       {"--function", "sinn(x)"},
       [](PanelTexts& t) {
         t.Y2 = "1.50";
         t.Rov = "sinn(x)";
       },
       kExitRunStopped,
       "Chybny vyraz\n",
       true},
      {"equal domain bounds",
       {"--bound-x1", "1", "--bound-x2", "1"},
       [](PanelTexts& t) {
         t.Y2 = "1.50";
         t.BoundX1 = t.BoundX2 = "1";
       },
       kExitRunStopped,
       "Function limits must differ\n",
       true},
      {"fault in the window mapping",
       {"--x1", "1", "--x2", "1"},
       [](PanelTexts& t) { t.X1 = t.X2 = "1"; },
       kExitRunStopped,
       "Floating point division by zero.\n",
       true},
      {"repeated option keeps the last value, values with equals signs",
       {"--x2", "7", "--x2=2", "--function=x=y"},
       [](PanelTexts& t) {
         // The option is split at its first equals sign, so the function is the whole of x=y,
         // which the expression reader then turns down.
         t.X2 = "2";
         t.Y2 = "0.83";
         t.Rov = "x=y";
       },
       kExitRunStopped,
       "Chybny vyraz\n",
       true},
      {"fault in the aspect rule",
       {"--x2", "1e400"},
       nullptr,
       kExitRunStopped,
       "Floating point overflow.\n",
       true},
  };
  // The folder and all in it are deleted when this object goes out of scope, also when an
  // assertion leaves the test early.
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  for (const RenderCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A file of its own for each case, so a run that wrote nothing cannot be matched against the
    // picture of the case before. The names contain blanks, which the path has to survive.
    const QString path = folder.filePath(QString(c.name) + ".png");
    const Outcome run = RenderTo(path, c.options);
    EXPECT_EQ(run.status, c.status);
    // Only the exact text is checked here; the explanation that may follow it has its own test
    // further down.
    EXPECT_EQ(FirstLine(run.errors), c.errors);
    EXPECT_EQ(run.out, "");

    std::unique_ptr<TDraw3D> expected;
    // A case built with nullptr has an empty function, which tests as false. Its run fails while
    // the top edge is being worked out, before there are fields to draw from, yet a blank white
    // picture of the usual size is still written.
    if (c.texts) {
      PanelTexts texts;
      c.texts(texts);
      expected = CoreRender(texts);
    } else {
      expected = std::make_unique<TDraw3D>();
      SetImageSize(*expected, 750, 500);
      ClearImage(*expected, 255, 255, 255);
    }
    // Checks the expected picture itself. Two blank images are equal, so without this a core that
    // drew nothing would pass the comparison below.
    EXPECT_EQ(IsWhite(expected->Image), c.white);
    EXPECT_TRUE(PngEqualsImage(path, expected->Image));
  }
}

TEST(CommandLine, AxesInPngAndSvg) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const PanelTexts withFields = [] {
    PanelTexts texts;
    texts.Y2 = "1.50";
    return texts;
  }();
  RenderOptions options;
  options.Plot.Axes = true;
  auto expected = std::make_unique<TDraw3D>();
  Render(*expected, withFields, options);
  const QString png = folder.filePath("axes.png");
  EXPECT_EQ(RunWith({"--render", png.toStdString(), "--axes"}).status, kExitDrawn);
  EXPECT_TRUE(PngEqualsImage(png, expected->Image));
  // The same run without axes must look different; otherwise a flag that both sides ignored would
  // pass the comparison above.
  EXPECT_FALSE(PngEqualsImage(png, CoreRender(withFields)->Image));

  const QString svg = folder.filePath("axes.svg");
  EXPECT_EQ(RunWith({"--axes", "--render", svg.toStdString()}).status, kExitDrawn);
  QFile file(svg);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  // The closing bracket before the label and the tag after it make the match cover the whole text
  // element: ">1</text>" is not found inside ">0.1</text>".
  for (const char* label : {">-2</text>", ">0.2</text>", ">1</text>", ">z</text>"})
    EXPECT_TRUE(text.contains(label)) << label;
  // The flag takes no value.
  EXPECT_EQ(RunWith({"--render", png.toStdString(), "--axes=yes"}).status, kExitBadCommand);
}

TEST(CommandLine, UsesTheOutputPathAsGiven) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // Blanks, a semicolon and shell syntax in the name must reach the file system as they are, since
  // no shell takes part.
  const QString path = folder.filePath("my picture; $(true) -.png");
  EXPECT_EQ(RunWith({"--render", path.toStdString()}).status, kExitDrawn);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // These eight bytes are the signature that opens a PNG file, so the check needs no decoding.
  EXPECT_EQ(file.read(8), QByteArray("\x89PNG\r\n\x1a\n", 8));

  // Through argv, decoded as the program receives it.
  const std::string utf8Path = folder.filePath("obrázek.png").toStdString();
  // The strings own the characters that argv points to. The list must be complete before the
  // pointers are taken and must outlive the call, because growing it could move the strings and
  // leave the pointers dangling.
  std::vector<std::string> strings = {"graph3d", "--render", utf8Path, "--function", "x*y"};
  std::vector<char*> argv;
  for (std::string& s : strings)
    argv.push_back(s.data());
  EXPECT_EQ(RunCommandLine(static_cast<int>(argv.size()), argv.data()), kExitDrawn);
  EXPECT_TRUE(QFile::exists(QString::fromStdString(utf8Path)));
}

TEST(CommandLine, RefusesABadCommandLineOrAnUnwritableFile) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString path = folder.filePath("picture.png");
  const std::string file = path.toStdString();
  const std::string missing = folder.filePath("missing folder/picture.png").toStdString();
  // Among the cases are an unknown option, a stray argument, no --render at all, options without
  // their value, a value for a flag and a folder that does not exist. After a bare "--" the text
  // --x1 counts as a plain argument, so it is refused as a stray one.
  const std::vector<std::string> cases[] = {
      {"--render", file, "--bogus"},
      {"--render", file, "stray"},
      {"--render"},
      {"--x1", "2"},
      {"--render", file, "--x1"},
      {"--render=" + file, "--help=yes"},
      {"--render", file, "-x"},
      {"--render", file, "--", "--x1"},
      {"--render", missing},
      // The run's error is reported, but the picture is missing: the file decides.
      {"--render", missing, "--function", "1/x"},
  };
  for (const std::vector<std::string>& options : cases) {
    std::string line;
    // The options joined by blanks label the case in a failure message, since these cases have no
    // names.
    for (const std::string& option : options)
      line += option + ' ';
    SCOPED_TRACE(line);
    const Outcome run = RunWith(options);
    EXPECT_EQ(run.status, kExitBadCommand);
    // Any message will do here; the wording of particular refusals is checked in the tests of
    // those options.
    EXPECT_NE(run.errors, "");
    EXPECT_FALSE(QFile::exists(path));
  }
}

TEST(CommandLine, MeshAndHiddenLines) {
  // The expected mesh is written out beside the text that asks for it: "007" must mean 7, and
  // --hidden-lines without --mesh must keep 40 divisions. Both ends of the range, 1 and 800, are
  // drawn.
  const struct Case {
    std::vector<std::string> options;
    int mesh;
    bool hidden;
  } cases[] = {
      {{"--mesh", "40"}, 40, false},
      {{"--mesh=1"}, 1, false},
      {{"--mesh", "800"}, 800, false},
      {{"--mesh", "007"}, 7, false},
      {{"--hidden-lines"}, 40, true},
      {{"--hidden-lines", "--mesh", "160", "--function", "sin(x)*cos(y)"}, 160, true},
  };
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString path = folder.filePath("mesh.png");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.front() + " " + c.options.back());
    const Outcome run = RenderTo(path, c.options);
    EXPECT_EQ(run.status, kExitDrawn);
    EXPECT_EQ(run.errors, "");

    PanelTexts texts;
    // Comparing i + 1 with the size keeps the value at i + 1 inside the list, and avoids
    // subtracting from an unsigned size.
    for (std::size_t i = 0; i + 1 < c.options.size(); ++i)
      if (c.options[i] == "--function") texts.Rov = c.options[i + 1];
    RenderOptions renderOptions;
    // None of these cases gives --y2, so the core is asked to derive the top edge as the command
    // line does, instead of being given it as text.
    renderOptions.DeriveTopEdge = true;
    renderOptions.Plot.MeshDivisions = c.mesh;
    renderOptions.Plot.HiddenLines = c.hidden;
    auto expected = std::make_unique<TDraw3D>();
    Render(*expected, texts, renderOptions);
    EXPECT_TRUE(PngEqualsImage(path, expected->Image));
  }

  // The number must be plain digits and nothing else: 0 and 801 lie just outside the range, while
  // "+5", " 40" and "40x" are refused for their form. This is stricter than for the window's
  // fields, where a leading blank is accepted.
  const char* refused[] = {"0", "801", "4000", "-3", "1.5", "abc", "", "+5", " 40", "40x"};
  for (const char* mesh : refused) {
    SCOPED_TRACE(mesh);
    ExpectRefused(path, {"--mesh", mesh},
                  std::string("graph3d: --mesh takes a whole number from 1 to 800, not '") + mesh +
                      "'\nTry --help.\n");
  }
  EXPECT_EQ(RunWith({"--render", path.toStdString(), "--hidden-lines=yes"}).status,
            kExitBadCommand);
}

// Every --also in its order is one more function; an error in one of them ends the run with its
// own text first, then the explanation naming the function.
TEST(CommandLine, AlsoAddsFunctionsInOrder) {
  const struct Case {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> extra;
    bool hidden;
    int status;
    // The main function is number 1, so the first --also is number 2 in the message. The grid's x
    // there is about 6.4e-16 rather than 0, which is still smaller than the 1e-15 limit and so
    // counts as a division by zero. In the last case exp(400*x) leaves the range of a double once
    // 400*x passes about 709.8, that is for x above roughly 1.77.
    std::string errors;
  } cases[] = {
      {"two more",
       {"--also", "x*y/4", "--also=0.5-x^2/8"},
       {"x*y/4", "0.5-x^2/8"},
       false,
       kExitDrawn,
       ""},
      {"one scene", {"--hidden-lines", "--also", "x*y/4"}, {"x*y/4"}, true, kExitDrawn, ""},
      {"the order counts",
       {"--also", "0.5-x^2/8", "--also", "x*y/4"},
       {"0.5-x^2/8", "x*y/4"},
       false,
       kExitDrawn,
       ""},
      {"error in the second",
       {"--also", "1/x", "--also", "x"},
       {"1/x", "x"},
       false,
       kExitRunStopped,
       "Dělení nulou\n  1/x\n   ^\nDivision by zero in function 2 '1/x' at x = "
       "6.38378239159465e-16, y = -2: a divisor smaller than 1e-15 in size, at \"/\" (character "
       "2).\n"},
      {"fault in the third",
       {"--also", "x", "--also", "exp(400*x)"},
       {"x", "exp(400*x)"},
       false,
       kExitRunStopped,
       "Floating point overflow.\n"},
  };
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString path = folder.filePath("also.png");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = RenderTo(path, c.options);
    EXPECT_EQ(run.status, c.status);
    // Standard error is compared in full, which pins the place marks and the sentence as well as
    // the exact text.
    EXPECT_EQ(run.errors, c.errors);

    RenderOptions renderOptions;
    renderOptions.DeriveTopEdge = true;
    renderOptions.Plot.HiddenLines = c.hidden;
    renderOptions.Plot.ExtraFunctions = c.extra;
    auto expected = std::make_unique<TDraw3D>();
    Render(*expected, PanelTexts(), renderOptions);
    EXPECT_TRUE(PngEqualsImage(path, expected->Image));
    // The picture must also differ from the main function drawn alone, so an --also that was
    // dropped on the way would be noticed. CoreRender sets no options, hence the top edge given as
    // text.
    EXPECT_FALSE(PngEqualsImage(path, CoreRender([] {
                                        PanelTexts texts;
                                        texts.Y2 = "1.50";
                                        return texts;
                                      }())
                                          ->Image));
  }

  // Eight added functions, the constants 0 to 7, are one more than allowed: with the main function
  // they would make nine, and the limit is eight in all.
  std::vector<std::string> eight;
  for (int k = 0; k < 8; ++k) {
    eight.push_back("--also");
    eight.push_back(std::to_string(k));
  }
  ExpectRefused(path, eight,
                "graph3d: at most 7 --also functions (8 functions in all), not 8\nTry --help.\n");
  EXPECT_EQ(RunWith({"--render", path.toStdString(), "--also"}).status, kExitBadCommand);
}

TEST(CommandLine, SizeAndProjection) {
  const struct Case {
    const char* name;
    std::vector<std::string> options;
    // Empty braces in the table leave the default size, and the case that asks for 750x500 by name
    // expects the same picture as that default.
    ViewSize size;
    const char* top;  // empty: derived for the size
    ProjectionKind projection;
  } cases[] = {
      {"wide", {"--size", "1024x300"}, {1024, 300}, "", ProjectionKind::kCentral},
      {"tall, capital X", {"--size=200X640"}, {200, 640}, "", ProjectionKind::kCentral},
      {"top edge given",
       {"--size", "400x400", "--y2", "3"},
       {400, 400},
       "3",
       ProjectionKind::kCentral},
      {"the classic size",
       {"--size", "750x500", "--projection", "central"},
       {},
       "",
       ProjectionKind::kCentral},
      {"parallel", {"--projection", "parallel"}, {}, "", ProjectionKind::kParallel},
      {"parallel with the distance unread",
       {"--projection=parallel", "--distance", "0"},
       {},
       "",
       ProjectionKind::kParallel},
  };
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString path = folder.filePath("sized.png");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = RenderTo(path, c.options);
    EXPECT_EQ(run.status, kExitDrawn);
    EXPECT_EQ(run.errors, "");

    // The texts keep their default distance even for the case that passes --distance 0. Equal
    // pictures therefore show that the parallel projection does not read the distance.
    PanelTexts texts;
    RenderOptions renderOptions;
    renderOptions.Size = c.size;
    // An empty top means that the edge is derived for the case's own size; a given one is passed
    // on as text and left alone.
    renderOptions.DeriveTopEdge = std::string(c.top).empty();
    if (!renderOptions.DeriveTopEdge) texts.Y2 = c.top;
    renderOptions.Plot.Projection = c.projection;
    auto expected = std::make_unique<TDraw3D>();
    // The reference run must finish, or the comparison would be made against a picture that
    // stopped halfway.
    ASSERT_EQ(Render(*expected, texts, renderOptions).Ending, RenderEnding::kDrawn);
    EXPECT_TRUE(PngEqualsImage(path, expected->Image));
  }

  const QString svg = folder.filePath("sized.svg");
  ASSERT_EQ(RunWith({"--render", svg.toStdString(), "--size", "640x480"}).status, kExitDrawn);
  QFile file(svg);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().contains("viewBox=\"0 0 640 480\""));

  // 15 and 8193 lie one outside the range of 16 to 8192. The others have a side missing, a third
  // number, a sign, a fraction or no number at all.
  const char* refusedSizes[] = {"15x500",    "750x8193", "750",       "750x", "x500",
                                "750x500x2", "-750x500", "750.5x500", "abc",  ""};
  for (const char* size : refusedSizes) {
    SCOPED_TRACE(size);
    ExpectRefused(path, {"--size", size},
                  std::string("graph3d: --size takes <width>x<height>, each a whole number from 16 "
                              "to 8192, not '") +
                      size + "'\nTry --help.\n");
  }
  for (const char* projection : {"perspective", "Parallel", ""}) {
    SCOPED_TRACE(projection);
    ExpectRefused(path, {"--projection", projection},
                  std::string("graph3d: --projection takes central or parallel, not '") +
                      projection + "'\nTry --help.\n");
  }
}

TEST(CommandLine, StylePaletteAndShade) {
  const struct Case {
    // The expected style, palette and shade are written out by hand, with viridis wherever the
    // options name no palette, so they do not depend on how the command line reads its texts.
    std::vector<std::string> options;
    SurfaceStyle style;
    Palette palette;
    bool shade;
  } cases[] = {
      {{"--style", "mesh"}, SurfaceStyle::kMesh, Palette::kViridis, false},
      {{"--style=surface"}, SurfaceStyle::kSurface, Palette::kViridis, false},
      {{"--style", "filled", "--palette", "turbo", "--shade"},
       SurfaceStyle::kFilled,
       Palette::kTurbo,
       true},
      {{"--style", "surface", "--palette=grey", "--axes"},
       SurfaceStyle::kSurface,
       Palette::kGrey,
       false},
      {{"--palette", "cividis", "--style", "filled", "--mesh", "80"},
       SurfaceStyle::kFilled,
       Palette::kCividis,
       false},
  };
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString path = folder.filePath("surface.png");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.front() + " " + c.options.back());
    const Outcome run = RenderTo(path, c.options);
    EXPECT_EQ(run.status, kExitDrawn);
    EXPECT_EQ(run.errors, "");

    RenderOptions renderOptions;
    renderOptions.DeriveTopEdge = true;
    renderOptions.Plot.Style = c.style;
    renderOptions.Plot.Colours = c.palette;
    renderOptions.Plot.Shade = c.shade;
    for (std::size_t i = 0; i < c.options.size(); ++i) {
      if (c.options[i] == "--axes") renderOptions.Plot.Axes = true;
      // The value is taken from the next element, so a case in this table has to write --mesh and
      // its number as two strings; the form with an equals sign would not be seen here.
      if (c.options[i] == "--mesh") renderOptions.Plot.MeshDivisions = std::stoi(c.options[i + 1]);
    }
    auto expected = std::make_unique<TDraw3D>();
    Render(*expected, PanelTexts{}, renderOptions);
    EXPECT_TRUE(PngEqualsImage(path, expected->Image));
  }

  // Names must match exactly: "Surface" fails for its capital letter and "gray" for its spelling.
  // The message lists the choices, so a new style or palette changes these texts too.
  const struct Refusal {
    const char* option;
    const char* value;
    const char* choices;
  } refused[] = {
      {"--style", "Surface", "mesh, surface or filled"},
      {"--style", "", "mesh, surface or filled"},
      {"--style", "wire", "mesh, surface or filled"},
      {"--palette", "jet", "viridis, cividis, turbo or grey"},
      {"--palette", "gray", "viridis, cividis, turbo or grey"},
  };
  for (const Refusal& r : refused) {
    SCOPED_TRACE(std::string(r.option) + " " + r.value);
    ExpectRefused(path, {r.option, r.value},
                  std::string("graph3d: unknown ") + r.option + " '" + r.value + "': choose " +
                      r.choices + "\nTry --help.\n");
  }
  EXPECT_EQ(RunWith({"--render", path.toStdString(), "--shade=yes"}).status, kExitBadCommand);
}

TEST(CommandLine, HelpAndVersion) {
  for (const char* spelling : {"--help", "-h", "-?", "--help-all"}) {
    SCOPED_TRACE(spelling);
    const Outcome help = RunWith({spelling});
    // Asking for help is a success, with the same status as a finished picture and nothing on
    // standard error.
    EXPECT_EQ(help.status, kExitDrawn);
    EXPECT_EQ(help.errors, "");
    for (const char* option :
         {"--render", "--function", "--y2", "--bound-y2", "--distance", "--axes", "--mesh <n>",
          "--hidden-lines", "--size <width>x<height>", "--projection <kind>"})
      EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }

  for (const char* spelling : {"--version", "-v"}) {
    SCOPED_TRACE(spelling);
    const Outcome version = RunWith({spelling});
    EXPECT_EQ(version.status, kExitDrawn);
    // Searching backwards from position 0 can match at the very start alone, so this asks whether
    // the output begins with the program's name and a blank.
    EXPECT_EQ(version.out.rfind("graph3d ", 0), 0u) << version.out;
  }
}

// After the exact text: the function with '^' under the failing characters and the English
// sentence; then a warning for each field option that is not a number in full.
TEST(CommandLine, ExplainsTheErrorAndWarnsOfFieldsReadOtherThanTyped) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    int status;
    // The whole of standard error. The marks line up with the function, which is indented by two:
    // "exq" starts at character 8, so nine blanks come before its three marks. A control character
    // is echoed as one question mark to keep that alignment, and written out as a code such as
    // \x1B in the sentence.
    const char* errors;
  };
  // The warnings pin how a field that is not a number in full is read: "2,5" gives 2, "-2,5" also
  // gives 2, "1.5x" gives 15 and an empty text gives 0. That is why the limits -2,5 and 2,5 end up
  // equal and stop the run.
  const Case cases[] = {
      {"conversion error",
       {"--function", "sin(x)*exq(y)"},
       kExitRunStopped,
       "Chybny vyraz\n"
       "  sin(x)*exq(y)\n"
       "         ^^^\n"
       "Bad expression in 'sin(x)*exq(y)': a name the language does not know, at \"exq\" "
       "(character 8).\n"},
      {"evaluation error at the first grid point",
       {"--function", "sqrt(y)"},
       kExitRunStopped,
       "Záporný argument odmocniny\n"
       "  sqrt(y)\n"
       "  ^^^^\n"
       "Negative argument of the square root in 'sqrt(y)' at x = -2, y = -2: a negative "
       "argument, at \"sqrt\" (character 1).\n"},
      {"empty function",
       {"--function="},
       kExitRunStopped,
       "Chybny vyraz\nBad expression: the function is empty.\n"},
      {"limits read as equal",
       {"--bound-x1", "-2,5", "--bound-x2=2,5"},
       kExitRunStopped,
       "Function limits must differ\n"
       "The function limits are read as x from 2 to 2 (typed \"-2,5\" and \"2,5\") and y from -2 "
       "to 2 (typed \"-2\" and \"2\"): the x limits are equal, so there is no grid to draw.\n"
       "graph3d: warning: --bound-x1 '-2,5' is read as 2\n"
       "graph3d: warning: --bound-x2 '2,5' is read as 2\n"},
      {"warnings only: the picture is drawn",
       {"--distance", "7,5", "--x2", "1.5x", "--y1", "", "--function", "2,5*x"},
       kExitDrawn,
       "graph3d: warning: --x2 '1.5x' is read as 15\n"
       "graph3d: warning: --y1 '' is read as 0\n"
       "graph3d: warning: --distance '7,5' is read as 7\n"},
      {"leading blanks are part of a number", {"--y2", " 1.5"}, kExitDrawn, ""},
      {"a fault has no place and no sentence",
       {"--x1", "1", "--x2", "1"},
       kExitRunStopped,
       "Floating point division by zero.\n"},
      {"digits beyond the double range: the run's fault, no warning",
       {"--x2", "1e400"},
       kExitRunStopped,
       "Floating point overflow.\n"},
      // A terminal would take these for its own commands: a new title, a cleared screen.
      {"control characters in the function are escaped",
       {"--function", "x+\x1b]0;title\a\x1b[2J"},
       kExitRunStopped,
       "Chybny vyraz\n"
       "  x+?]0;title??[2J\n"
       "    ^\n"
       "Bad expression in 'x+\\x1B]0;title\\x07\\x1B[2J': a character the language does not "
       "know, at \"\\x1B\" (character 3).\n"},
      {"control characters and a line end in a field's warning",
       {"--x2", "1\x9b\r\n"},
       kExitDrawn,
       "graph3d: warning: --x2 '1\\x9B\\x0D\n' is read as 1\n"},
  };
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> options = {"--render", folder.filePath("picture.png").toStdString()};
    options.insert(options.end(), c.options.begin(), c.options.end());
    const Outcome run = RunWith(options);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(run.out, "");
  }
}

// A warning changes nothing else: the same bytes and status as the value it is read as.
TEST(CommandLine, AWarnedFieldDrawsAsTheValueItIsReadAs) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string warned = folder.filePath("warned.png").toStdString();
  const std::string plain = folder.filePath("plain.png").toStdString();
  // "45,9" is read as 45 and "1x" as 1, the values given in full to the second run. The first run
  // alone must warn.
  const Outcome a = RunWith({"--render", warned, "--vertical-angle", "45,9", "--bound-y2", "1x"});
  const Outcome b = RunWith({"--render", plain, "--vertical-angle", "45", "--bound-y2", "1"});
  EXPECT_EQ(a.status, kExitDrawn);
  EXPECT_EQ(b.status, kExitDrawn);
  EXPECT_NE(a.errors, "");
  EXPECT_EQ(b.errors, "");
  QFile warnedFile(QString::fromStdString(warned));
  QFile plainFile(QString::fromStdString(plain));
  ASSERT_TRUE(warnedFile.open(QIODevice::ReadOnly));
  ASSERT_TRUE(plainFile.open(QIODevice::ReadOnly));
  // Comparing the files' bytes is stricter than comparing pixels: the encoding has to be the same
  // as well.
  EXPECT_EQ(warnedFile.readAll(), plainFile.readAll());
}

TEST(CommandLine, HelpTellsTheLanguageAndTheExitStatuses) {
  const Outcome help = RunWith({"--help"});
  EXPECT_EQ(help.status, kExitDrawn);
  EXPECT_NE(help.out.find(FunctionLanguageAccount()), std::string::npos);
  const std::size_t statuses = help.out.find("Exit status:\n");
  ASSERT_NE(statuses, std::string::npos);
  for (int status : {kExitDrawn, kExitRunStopped, kExitBadCommand})
    EXPECT_NE(help.out.find("\n  " + std::to_string(status) + "  ", statuses), std::string::npos)
        << status;
  // The picture's size where the help names it: the view's, in the introduction and as the
  // default of --size.
  const std::string size = std::to_string(kViewWidth) + "x" + std::to_string(kViewHeight);
  const std::size_t intro = help.out.find(size);
  ASSERT_NE(intro, std::string::npos);
  EXPECT_LT(intro, help.out.find("Options:"));
  const std::size_t sizeOption = help.out.find("--size <width>x<height>");
  ASSERT_NE(sizeOption, std::string::npos);
  // Both searches start at the --size entry. They meet at the same place when the first default
  // after it is the view's size, so a default that belongs to a later option cannot satisfy the
  // check.
  EXPECT_EQ(help.out.find("Default: " + size + ".", sizeOption),
            help.out.find("Default:", sizeOption));
}

// The built program: the render must not pull in Qt, whose loading would cost most of its start.
TEST(ProgramBinary, RendersWithoutLoadingQt) {
  QProcess ldd;
  // ldd lists the shared libraries the program would load at its start, including those needed by
  // other libraries.
  ldd.start("ldd", {GRAPH3D_BINARY});
  ASSERT_TRUE(ldd.waitForFinished());
  ASSERT_EQ(ldd.exitCode(), 0);
  const QString libraries = QString::fromLocal8Bit(ldd.readAllStandardOutput());
  // Finding libpng shows that the list was really read; an empty list would pass the check for Qt
  // below.
  EXPECT_TRUE(libraries.contains("libpng")) << libraries.toStdString();
  EXPECT_FALSE(libraries.contains("Qt", Qt::CaseInsensitive)) << libraries.toStdString();

  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString path = folder.filePath("picture.png");
  QProcess program;
  program.start(GRAPH3D_BINARY,
                {"--render", path, "--function", "sin(x)*y", "--x1", "-3", "--y2", "2"});
  ASSERT_TRUE(program.waitForFinished());
  // Checked apart from the exit code, because the code means nothing after a crash.
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), kExitDrawn) << program.readAllStandardError().toStdString();
  PanelTexts texts;
  texts.Rov = "sin(x)*y";
  texts.X1 = "-3";
  texts.Y2 = "2";
  EXPECT_TRUE(PngEqualsImage(path, CoreRender(texts)->Image));
}

// Without arguments the program opens the desktop library and calls this entry.
TEST(ProgramBinary, DesktopLibraryOffersTheEntry) {
  // RTLD_NOW resolves the library's function references while it is being opened, so a missing one
  // fails here and not at a later call.
  void* library = dlopen(GRAPH3D_DESKTOP_LIBRARY_FILE, RTLD_NOW);
  ASSERT_NE(library, nullptr) << dlerror();
  // Looks the entry up by its name, as a caller without a link to the library must, and compares
  // it with the declared function. The addresses agree when the opened library is the copy this
  // test program already uses; a second copy would have its own.
  EXPECT_EQ(dlsym(library, GRAPH3D_DESKTOP_ENTRY), reinterpret_cast<void*>(&graph3d_desktop_main));
  dlclose(library);
}

}  // namespace
}  // namespace graph3d

namespace graph3d {
namespace {

// A file that cannot be opened reads as empty text. For the SVG test that is still a failure,
// because an empty document is not well-formed XML.
std::string ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().toStdString();
}

bool WellFormedXml(const std::string& text) {
  QXmlStreamReader reader(QByteArray::fromStdString(text));
  // The reader also counts as being at its end after an error, so the loop stops on broken input
  // and the error is asked for afterwards.
  while (!reader.atEnd())
    reader.readNext();
  return !reader.hasError();
}

// SVG by the file's ending: the same run, status and messages as the PNG.
TEST(CommandLine, WritesSvgByTheFilesEnding) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    PanelTexts texts;
  };
  PanelTexts defaults;
  defaults.Y2 = "1.50";
  PanelTexts stopped = defaults;
  stopped.Rov = "1/x";
  // A window of no width stops the run before its first curve. The top edge is given on both
  // sides, so the fault comes from the drawing run and not from deriving that edge.
  PanelTexts faulting = defaults;
  faulting.X1 = faulting.X2 = "1";
  faulting.Y2 = "1";
  const Case cases[] = {
      {"defaults", {}, defaults},
      {"stopped by an error", {"--function", "1/x"}, stopped},
      {"fault before any curve", {"--x1", "1", "--x2", "1", "--y2", "1"}, faulting},
  };
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> png = {"--render", folder.filePath("a.png").toStdString()};
    // The ending is in capitals to show that its case does not matter.
    std::vector<std::string> svg = {"--render", folder.filePath("a.SVG").toStdString()};
    png.insert(png.end(), c.options.begin(), c.options.end());
    svg.insert(svg.end(), c.options.begin(), c.options.end());
    const Outcome asPng = RunWith(png);
    const Outcome asSvg = RunWith(svg);
    EXPECT_EQ(asSvg.status, asPng.status);
    EXPECT_EQ(asSvg.errors, asPng.errors);
    const std::string text = ReadFile(folder.filePath("a.SVG"));
    EXPECT_TRUE(WellFormedXml(text));
    // The recorded vector picture must equal the file's text exactly, also for a run that stopped:
    // the curves recorded up to then are kept.
    EXPECT_EQ(text, CoreSvg(c.texts));
  }

  // The last ending of the file's own name decides, so "picture.png.txt" is refused, and the
  // folder's ".svg" does not help a file without an ending.
  for (const char* name : {"picture.jpg", "picture", "picture.png.txt", "dir.svg/picture"}) {
    SCOPED_TRACE(name);
    const QString path = folder.filePath(name);
    const Outcome run = RunWith({"--render", path.toStdString()});
    EXPECT_EQ(run.status, kExitBadCommand);
    EXPECT_NE(run.errors.find(".png or .svg"), std::string::npos) << run.errors;
    EXPECT_FALSE(QFile::exists(path));
  }
}

// A standard SVG renderer puts the vector picture's ink where the raster has its red pixels,
// within a pixel either way.
TEST(ProgramBinary, SvgRenderedByRsvgLiesOnTheRaster) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::vector<std::vector<QString>> panels = {
      {},
      {"--function", "sin(x)*cos(y)", "--horizontal-angle", "75", "--vertical-angle", "20"},
      {"--function", "x^2-y^2"},
  };
  for (const std::vector<QString>& panel : panels) {
    SCOPED_TRACE(panel.empty() ? "defaults" : panel[1].toStdString());
    QStringList arguments(panel.begin(), panel.end());
    QProcess program;
    program.start(GRAPH3D_BINARY, QStringList{"--render", folder.filePath("v.svg")} + arguments);
    ASSERT_TRUE(program.waitForFinished());
    program.start(GRAPH3D_BINARY, QStringList{"--render", folder.filePath("r.png")} + arguments);
    ASSERT_TRUE(program.waitForFinished());
    QProcess rsvg;
    // rsvg-convert has to be installed where the test runs; if it cannot be started, the wait
    // below returns false and the test fails.
    rsvg.start("rsvg-convert", {"-o", folder.filePath("v.png"), folder.filePath("v.svg")});
    ASSERT_TRUE(rsvg.waitForFinished());
    ASSERT_EQ(rsvg.exitCode(), 0) << rsvg.readAllStandardError().toStdString();

    const QImage raster = QImage(folder.filePath("r.png")).convertToFormat(QImage::Format_RGB32);
    const QImage vector = QImage(folder.filePath("v.png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(raster.size(), QSize(750, 500));
    ASSERT_EQ(vector.size(), QSize(750, 500));
    // The raster lines are not smoothed, so pure red is an exact test there.
    const auto red = [&](int x, int y) { return raster.pixel(x, y) == qRgb(255, 0, 0); };
    // Antialiased red: anything clearly less white in green than in red.
    const auto ink = [&](int x, int y, int threshold) {
      const QRgb p = vector.pixel(x, y);
      // White has equal red and green and gives 0, full red gives 255, and a pixel half covered by
      // red, about (255, 128, 128), gives 127. The difference thus grows with how much of the
      // pixel the line covers.
      return qRed(p) - qGreen(p) > threshold;
    };
    // Tries the pixel and its eight neighbours. The bounds are checked before the test is called,
    // since at the picture's border some neighbours do not exist.
    const auto near = [](int x, int y, auto&& test) {
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (x + dx >= 0 && x + dx < 750 && y + dy >= 0 && y + dy < 500 && test(x + dx, y + dy))
            return true;
      return false;
    };
    // Counted in both directions: red without ink would mean lines missing from the SVG, and ink
    // without red would mean lines that the raster does not have.
    int redPixels = 0, redNearInk = 0, inkPixels = 0, inkNearRed = 0;
    for (int y = 0; y < 500; ++y) {
      for (int x = 0; x < 750; ++x) {
        if (red(x, y)) {
          ++redPixels;
          // The low threshold of 20 accepts faint ink as a neighbour, while the count below takes
          // pixels above 100, so the pale fringe of a smoothed line need not have red beside it.
          // Adding the bool adds 0 or 1.
          redNearInk += near(x, y, [&](int u, int v) { return ink(u, v, 20); });
        }
        if (ink(x, y, 100)) {
          ++inkPixels;
          inkNearRed += near(x, y, red);
        }
      }
    }
    // Without a minimum, two blank pictures would pass the shares below, as 0 is at least 0.
    ASSERT_GT(redPixels, 1000);
    ASSERT_GT(inkPixels, 1000);
    // At least 99.5 percent must have a partner. Multiplying first keeps the whole-number division
    // exact enough: 1001 pixels give 995995 / 1000 = 995, so six may miss. Even all 375000 pixels
    // times 995 fit in an int.
    EXPECT_GE(redNearInk, redPixels * 995 / 1000) << redNearInk << " of " << redPixels;
    EXPECT_GE(inkNearRed, inkPixels * 995 / 1000) << inkNearRed << " of " << inkPixels;
  }
}

}  // namespace
}  // namespace graph3d
