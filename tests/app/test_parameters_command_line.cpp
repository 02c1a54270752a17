// Parameters and animations on the command line: --set against the same function with the
// numbers written in, and --animate's frames against single renders of their values, decoded by
// Qt's own readers.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "command_line.h"

namespace graph3d {
namespace {

// Runs graph3d's command line inside the test process and checks its exit status, its error text
// and the files it writes. RunGraph3d passes a list of options to RunCommandLine and returns a
// Ran; the tests then compare files through FileBytes or decode them with Qt. Where a picture
// matters, a second run that should draw the same thing supplies the expected result, so no
// reference pictures are stored. Each test has its own QTemporaryDir, within which file names are
// often reused from one case to the next.
struct Ran {
  int status = -1;
  std::string errors;
};

// Takes its options by value so that the program name can go in front, where argv[0] would stand;
// callers pass only what follows it. Standard output is collected but not returned, so a test sees
// only the status and the error text.
Ran RunGraph3d(std::vector<std::string> options) {
  options.insert(options.begin(), "graph3d");
  std::ostringstream out;
  std::ostringstream errors;
  Ran run;
  run.status = RunCommandLine(options, out, errors);
  run.errors = errors.str();
  return run;
}

// A file that cannot be opened gives an empty array, so two missing files compare equal. A
// comparison therefore needs something beside it that shows a file was written, such as isEmpty()
// or the run's status.
QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QImage's == also compares the pixel format, and the GIF and PNG readers may choose different
// ones. Bringing both sides to one format leaves only the size and the colours to differ.
QImage Rgb(const QImage& image) {
  return image.convertToFormat(QImage::Format_RGB888);
}

// Names the failing case in a SCOPED_TRACE. An empty option shows up as two spaces in a row.
std::string Line(const std::vector<std::string>& options) {
  std::string line;
  for (const std::string& option : options)
    line += option + ' ';
  return line;
}

TEST(ParametersOnTheCommandLine, SetEqualsTheNumbersWrittenIn) {
  // The sets column may also carry flags that are not --set, such as --axes. The rows fix several
  // rules: the last of two settings wins (k=5 then k=2 draws sin(2*x)), letters match in either
  // case, and setting a letter that the function does not use changes nothing. Negative numbers
  // stand in brackets in y^(-2) and (-1.25) so that the minus stays with the number.
  const struct Case {
    std::vector<std::string> sets;
    const char* function;
    const char* literal;
  } cases[] = {
      {{"--set", "k=2"}, "sin(k*x)", "sin(2*x)"},
      {{"--set=t=0.5"}, "exp(-t*(x^2+y^2))", "exp(-0.5*(x^2+y^2))"},
      {{"--set", "r=-1.25"}, "sin(x)*r+y", "sin(x)*(-1.25)+y"},
      {{"--set", "s=3"}, "x^s/4", "x^3/4"},
      {{"--set", "n=0.125"}, "n*x*y", "0.125*x*y"},
      {{"--set", "n=-2"}, "y^n/8+x", "y^(-2)/8+x"},
      {{"--set", "k=2", "--set", "t=0.5"}, "sin(k*x)*t", "sin(2*x)*0.5"},
      {{"--set", "s=0.75", "--set", "r=4", "--hidden-lines"}, "cos(r*x*s)", "cos(4*x*0.75)"},
      {{"--set", "K=1.5", "--axes"}, "SIN(K*X)", "SIN(1.5*X)"},
      {{"--set", "k=5", "--set", "k=2"}, "sin(k*x)", "sin(2*x)"},
      {{"--set", "t=7"}, "sin(x)", "sin(x)"},
      // A parameter not set reads 0, as it always has.
      {{}, "sin(x)+k*y", "sin(x)+0*y"},
      {{"--set", "k=2"}, "sin(x)+t*y", "sin(x)+0*y"},
  };
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // Each case overwrites these two files. A run that wrote nothing would leave the pictures of the
  // case before, which match each other, so the status checks below are needed as well as the
  // comparison.
  const QString set = folder.filePath("set.png");
  const QString literal = folder.filePath("literal.png");
  for (const Case& c : cases) {
    std::vector<std::string> options = {"--render", set.toStdString(), "--function", c.function};
    options.insert(options.end(), c.sets.begin(), c.sets.end());
    SCOPED_TRACE(Line(options));
    std::vector<std::string> plain = {"--render", literal.toStdString(), "--function", c.literal};
    // Both renders need the same flags, so all but the settings are copied. From --set s=0.75
    // --set r=4 --hidden-lines only --hidden-lines passes: the values do not begin with two
    // dashes, and the --set= test drops the joined form. A flag whose value is a separate word
    // would lose that value here, so rows can add only flags that stand alone.
    for (const std::string& option : c.sets)
      if (option.rfind("--", 0) == 0 && option != "--set" && option.rfind("--set=", 0) != 0)
        plain.push_back(option);
    const Ran withSet = RunGraph3d(options);
    const Ran withNumbers = RunGraph3d(plain);
    EXPECT_EQ(withSet.status, kExitDrawn);
    EXPECT_EQ(withSet.errors, "");
    EXPECT_EQ(withNumbers.status, kExitDrawn);
    const QByteArray bytes = FileBytes(set);
    EXPECT_FALSE(bytes.isEmpty());
    EXPECT_EQ(bytes, FileBytes(literal));
  }
}

// As a field: read as far as it goes, with the warning after the run's own messages.
TEST(ParametersOnTheCommandLine, AValueNotANumberInFullIsReadAsAFieldIs) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString warned = folder.filePath("warned.png");
  const QString plain = folder.filePath("plain.png");
  // Reading stops at the comma in 2,5 and at the x in 1x, which leaves k=2 and t=1. The run still
  // counts as drawn, and its picture must be that of sin(2*x)/1 below.
  const Ran run = RunGraph3d({"--render", warned.toStdString(), "--function", "sin(k*x)/t", "--set",
                              "k=2,5", "--set", "t=1x"});
  EXPECT_EQ(run.status, kExitDrawn);
  EXPECT_EQ(run.errors,
            "graph3d: warning: --set 'k=2,5' is read as k=2\n"
            "graph3d: warning: --set 't=1x' is read as t=1\n");
  RunGraph3d({"--render", plain.toStdString(), "--function", "sin(2*x)/1"});
  EXPECT_EQ(FileBytes(warned), FileBytes(plain));

  // An empty value reads as 0, so 1/t stops the run. The warnings must appear even then, with the
  // one for --x2 ahead of the one for --set although --set comes first in the options.
  const Ran stopped = RunGraph3d(
      {"--render", warned.toStdString(), "--function", "1/t", "--set", "t=", "--x2", "3a"});
  EXPECT_EQ(stopped.status, kExitRunStopped);
  // rfind with position 0 can match only at the very start, so this is a test for a prefix. The
  // same form is used in the tests below.
  EXPECT_EQ(stopped.errors.rfind("Dělení nulou\n", 0), 0u) << stopped.errors;
  const std::string warnings =
      "graph3d: warning: --x2 '3a' is read as 3\n"
      "graph3d: warning: --set 't=' is read as t=0\n";
  // Compares only the tail, so the warnings must be the last thing written; the text between the
  // message and the warnings is left open.
  EXPECT_EQ(stopped.errors.substr(stopped.errors.size() - warnings.size()), warnings);
}

TEST(ParametersOnTheCommandLine, RefusesBadSetAnimateAndFpsTexts) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string png = folder.filePath("a.png").toStdString();
  const std::string gif = folder.filePath("a.gif").toStdString();
  const std::string numbered = folder.filePath("a-%02d.png").toStdString();
  // Each row pairs a command with a part of the message it must bring. Limits are tried just
  // outside: 0 and 10001 for frames from 1 to 10000, 0 and 51 for a speed from 1 to 50. The long
  // --set value is a 1 followed by 400 zeros, past the largest double of about 1.8e308. The last
  // row shows that a .gif name is accepted only together with --animate.
  const struct Case {
    std::vector<std::string> options;
    const char* says;
  } cases[] = {
      {{"--render", png, "--set", "z=1"}, "--set takes <letter>=<number>"},
      {{"--render", png, "--set", "x=1"}, "not 'x=1'"},
      {{"--render", png, "--set", "k"}, "not 'k'"},
      {{"--render", png, "--set", "k:1"}, "not 'k:1'"},
      {{"--render", png, "--set", "kt=1"}, "not 'kt=1'"},
      {{"--render", png, "--set", ""}, "not ''"},
      {{"--render", png, "--set", "k=1", "--set", "=2"}, "not '=2'"},
      {{"--render", png, "--set", "k=1" + std::string(400, '0')}, "Floating point overflow"},
      {{"--render", gif, "--animate", "z=0:1:5"}, "--animate takes <letter>=<from>:<to>:<frames>"},
      {{"--render", gif, "--animate", "t=0:1:0"}, "from 1 to 10000"},
      {{"--render", gif, "--animate", "t=0:1:10001"}, "from 1 to 10000"},
      {{"--render", gif, "--animate", "t=0:one:5"}, "the end 'one' is not a number"},
      {{"--render", gif, "--animate", "t=0:1"}, "not 't=0:1'"},
      {{"--render", png, "--animate", "t=0:1:5"}, "one GIF (--render FILE.gif) or numbered files"},
      {{"--render", folder.filePath("a-%02d.jpg").toStdString(), "--animate", "t=0:1:5"},
       "numbered files"},
      {{"--render", folder.filePath("a-%d-%d.png").toStdString(), "--animate", "t=0:1:5"},
       "one %d"},
      {{"--render", folder.filePath("a-%i.png").toStdString(), "--animate", "t=0:1:5"}, "one %d"},
      {{"--render", gif, "--animate", "t=0:1:5", "--fps", "0"}, "--fps takes a whole number"},
      {{"--render", gif, "--animate", "t=0:1:5", "--fps", "51"}, "from 1 to 50, not '51'"},
      {{"--render", gif, "--animate", "t=0:1:5", "--fps", "2.5"}, "not '2.5'"},
      {{"--render", gif, "--animate", "t=0:1:5", "--fps", ""}, "not ''"},
      {{"--render", numbered, "--animate", "t=0:1:5", "--fps", "10"}, "numbered files have none"},
      {{"--render", png, "--fps", "10"},
       "--fps sets the speed of an animation: it needs --animate"},
      {{"--render", gif}, "the file name must end in .png or .svg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Line(c.options));
    const Ran run = RunGraph3d(c.options);
    EXPECT_EQ(run.status, kExitBadCommand);
    EXPECT_EQ(run.errors.rfind("graph3d: ", 0), 0u) << run.errors;
    EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("\nTry --help.\n"), std::string::npos) << run.errors;
    // A refused command must leave no file behind. The folder is shared by all rows, so a file
    // left by one row also fails the rows after it; look at the first failure.
    EXPECT_TRUE(QDir(folder.path()).isEmpty())
        << QDir(folder.path()).entryList().join(' ').toStdString();
  }
}

// The frames of the GIF, as Qt decodes them, against PNGs of single renders with each value.
TEST(AnimationOnTheCommandLine, GifFramesDecodeToThePngsOfTheirValues) {
  // The values are the texts that --set needs to reach the same doubles as the animation. For
  // t=-1:1:4 the step is 2/3, and the third frame is -1 + 4/3, which in doubles is
  // 0.33333333333333326 and not the double nearest to 1/3. A rounder text would render a slightly
  // different value.
  const struct Case {
    std::vector<std::string> options;
    std::vector<const char*> values;
  } cases[] = {
      {{"--function", "sin(k*x)*cos(y)/2", "--animate", "k=1:2:5"},
       {"1", "1.25", "1.5", "1.75", "2"}},
      // Axes bring greys; hidden lines; a frame like the one before; one frame alone.
      {{"--function", "x*y*t", "--animate", "t=-1:1:4", "--axes", "--hidden-lines", "--fps", "10"},
       {"-1", "-0.3333333333333333", "0.33333333333333326", "1"}},
      {{"--function", "exp(-x^2-y^2)", "--animate", "t=0:1:3"}, {"0", "0.5", "1"}},
      {{"--animate", "n=3:3:1", "--function", "n*x/10"}, {"3"}},
  };
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString gif = folder.filePath("anim.gif");
  const QString png = folder.filePath("frame.png");
  for (const Case& c : cases) {
    std::vector<std::string> options = {"--render", gif.toStdString()};
    options.insert(options.end(), c.options.begin(), c.options.end());
    SCOPED_TRACE(Line(options));
    const Ran run = RunGraph3d(options);
    ASSERT_EQ(run.status, kExitDrawn);
    EXPECT_EQ(run.errors, "");

    // The reader hands out frames in file order, one for each read(), so the loop over the values
    // below has to call it exactly once per value.
    QImageReader reader(gif, "gif");
    ASSERT_TRUE(reader.supportsAnimation());
    EXPECT_EQ(reader.imageCount(), static_cast<int>(c.values.size()));
    EXPECT_EQ(reader.loopCount(), -1);  // for ever
    std::vector<std::string> single;
    std::string letter;
    // Splits the animation's options into the letter it moves and the options a single render
    // shares with it. The extra ++i steps over the value of --animate or --fps. --fps is left out
    // because it is refused without --animate. For --animate n=3:3:1 --function n*x/10 this gives
    // the letter n and leaves --function n*x/10.
    for (std::size_t i = 0; i < c.options.size(); ++i) {
      if (c.options[i] == "--animate")
        letter = c.options[++i].substr(0, 1);
      else if (c.options[i] != "--fps")
        single.push_back(c.options[i]);
      else
        ++i;
    }
    // The only speed given in the rows is 10 frames a second, which is 1000/10 = 100 ms a frame;
    // without --fps the delay is 40 ms, or 25 a second. A row with another speed needs its own
    // expected delay.
    const bool slow = std::find(options.begin(), options.end(), "--fps") != options.end();
    for (const char* value : c.values) {
      SCOPED_TRACE(value);
      const QImage frame = reader.read();
      ASSERT_FALSE(frame.isNull()) << reader.errorString().toStdString();
      EXPECT_EQ(reader.nextImageDelay(), slow ? 100 : 40);
      std::vector<std::string> still = {"--render", png.toStdString(), "--set",
                                        letter + "=" + value};
      still.insert(still.end(), single.begin(), single.end());
      ASSERT_EQ(RunGraph3d(still).status, kExitDrawn);
      EXPECT_EQ(Rgb(frame), Rgb(QImage(png)));
    }
  }
}

// More colours than a GIF palette holds (shading gives thousands): the frame is reduced, but the
// background and the lines stay exact and the colours stay close to the PNG's on average. A rare
// colour may still stray far within the box of its neighbours.
TEST(AnimationOnTheCommandLine, ReducedFramesStayCloseToThePng) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString gif = folder.filePath("anim.gif");
  const QString png = folder.filePath("frame.png");
  for (const char* style : {"surface", "filled"}) {
    SCOPED_TRACE(style);
    const std::vector<std::string> common = {"--style", style,        "--shade",
                                             "--axes",  "--function", "sin(2*x)*cos(y)"};
    // The range 0:0:1 makes a GIF of one frame, and the function does not use t, so the frame and
    // the still show the same picture and differ only by the reduction of colours.
    std::vector<std::string> animated = {"--render", gif.toStdString(), "--animate", "t=0:0:1"};
    std::vector<std::string> still = {"--render", png.toStdString()};
    animated.insert(animated.end(), common.begin(), common.end());
    still.insert(still.end(), common.begin(), common.end());
    ASSERT_EQ(RunGraph3d(animated).status, kExitDrawn);
    ASSERT_EQ(RunGraph3d(still).status, kExitDrawn);
    const QImage frame = QImage(gif).convertToFormat(QImage::Format_RGB888);
    const QImage exact = QImage(png).convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(frame.size(), exact.size());
    // The set keeps each colour once. Up to 256 colours would fit a GIF palette unreduced, and the
    // comparison below would then prove nothing, so the test stops there.
    int colours = 0;
    {
      QSet<QRgb> seen;
      for (int y = 0; y < exact.height(); ++y)
        for (int x = 0; x < exact.width(); ++x)
          seen.insert(exact.pixel(x, y));
      colours = static_cast<int>(seen.size());
    }
    ASSERT_GT(colours, 256) << "the case must need reducing";
    double total = 0.0;
    int worst = 0;
    for (int y = 0; y < exact.height(); ++y) {
      for (int x = 0; x < exact.width(); ++x) {
        const QRgb want = exact.pixel(x, y);
        const QRgb got = frame.pixel(x, y);
        // Pure white and pure black are the background and the lines, which must survive exactly.
        // ASSERT ends the test at the first wrong pixel instead of reporting thousands.
        if (want == qRgb(255, 255, 255) || want == qRgb(0, 0, 0)) {
          ASSERT_EQ(got, want) << x << ", " << y;
        }
        const int differences[] = {std::abs(qRed(want) - qRed(got)),
                                   std::abs(qGreen(want) - qGreen(got)),
                                   std::abs(qBlue(want) - qBlue(got))};
        for (const int difference : differences) {
          total += difference;
          worst = std::max(worst, difference);
        }
      }
    }
    // The worst case is taken per channel, out of 255. The mean is taken over three channels of
    // every pixel, so a picture of 100 by 100 may differ by less than 90000 in total. Background
    // pixels count too, with a difference of 0, and pull the mean down.
    EXPECT_LT(worst, 128);
    EXPECT_LT(total / (3.0 * exact.width() * exact.height()), 3.0);
  }
}

TEST(AnimationOnTheCommandLine, NumberedFilesAreTheSingleRendersOfTheirValues) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const char* values[] = {"-2", "-1", "0", "1", "2"};
  for (const char* ending : {".png", ".svg"}) {
    SCOPED_TRACE(ending);
    // Numbering starts at 1 and %03d pads to three digits, so r=-2 goes to f001 and r=2 to f005,
    // in steps of 1.
    const std::string pattern = folder.filePath(QStringLiteral("f%03d") + ending).toStdString();
    const Ran run = RunGraph3d({"--render", pattern, "--animate", "r=-2:2:5", "--function",
                                "sin(x+r)*cos(y-r)", "--axes"});
    EXPECT_EQ(run.status, kExitDrawn);
    EXPECT_EQ(run.errors, "");
    for (int i = 0; i < 5; ++i) {
      SCOPED_TRACE(values[i]);
      const QString still = folder.filePath(QStringLiteral("still") + ending);
      RunGraph3d({"--render", still.toStdString(), "--set", std::string("r=") + values[i],
                  "--function", "sin(x+r)*cos(y-r)", "--axes"});
      // The fixed 00 matches %03d only while the number has one digit, which five frames keep to.
      const QByteArray frame =
          FileBytes(folder.filePath(QStringLiteral("f00%1").arg(i + 1) + ending));
      EXPECT_FALSE(frame.isEmpty());
      EXPECT_EQ(frame, FileBytes(still));
    }
    // A sixth file would mean that the sweep ran past its last value.
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("f006") + ending)));
  }
}

// The failing frame's text first, then which frame and value; the frames before it written.
TEST(AnimationOnTheCommandLine, AFailingFrameEndsItAfterTheFramesBefore) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString gif = folder.filePath("a.gif");
  // The five values are 1, 0.5, 0, -0.5 and -1. The root of 0 is still allowed, so the fourth
  // frame is the first to fail.
  const Ran error = RunGraph3d(
      {"--render", gif.toStdString(), "--animate", "t=1:-1:5", "--function", "sqrt(t)+x"});
  EXPECT_EQ(error.status, kExitRunStopped);
  EXPECT_EQ(error.errors.rfind("Záporný argument odmocniny\n"
                               "graph3d: stopped at frame 4 of 5, t=-0.5; frames 1 to 3 are "
                               "written\n"
                               "  sqrt(t)+x\n"
                               "  ^^^^\n",
                               0),
            0u)
      << error.errors;
  // The GIF must remain readable after the stop and hold just the three finished frames.
  QImageReader reader(gif, "gif");
  EXPECT_EQ(reader.imageCount(), 3);

  // x/s would divide by zero only at s=0, the second frame. The stop comes at the first, where
  // s=-1, because --x1 equals --x2 and the x range has no width. The text is compared whole, so
  // nothing may follow the line about the frame.
  const Ran fault = RunGraph3d({"--render", folder.filePath("f-%d.png").toStdString(), "--animate",
                                "s=-1:1:3", "--function", "x/s", "--x1", "1", "--x2", "1"});
  EXPECT_EQ(fault.status, kExitRunStopped);
  EXPECT_EQ(fault.errors,
            "Floating point division by zero.\n"
            "graph3d: stopped at frame 1 of 3, s=-1; no frame is written\n");
  EXPECT_FALSE(QFile::exists(folder.filePath("f-1.png")));

  // The folder named none does not exist, so the GIF cannot be created. That counts as a bad
  // command and not as a stopped run. Only the start of the message is compared, since the path
  // changes with each run.
  const Ran unwritable = RunGraph3d(
      {"--render", folder.filePath("none/a.gif").toStdString(), "--animate", "s=-1:1:3"});
  EXPECT_EQ(unwritable.status, kExitBadCommand);
  EXPECT_EQ(unwritable.errors.rfind("graph3d: cannot write '", 0), 0u) << unwritable.errors;
}

}  // namespace
}  // namespace graph3d
