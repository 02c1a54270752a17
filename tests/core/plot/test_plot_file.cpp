/*
 * Checks the text form of plot settings in both directions and the files that carry it.
 * PlotFileText output is parsed back by ParsePlotText and compared as whole settings, hand-written
 * texts are tried for their values, warnings and refusals, and ReadPlotFile and WritePlotFile are
 * run against real files, folders, links and a pipe. EveryOption supplies the settings far from
 * the defaults that the round trip, reading and writing tests share. Each test that touches the
 * disk makes its own TemporaryFolder and must check that its path is not empty before using it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plot_file.h"

namespace graph3d {
namespace {

// A private folder, removed with everything in it.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    // mkdtemp writes the chosen name over the six X in place, so it needs a writable string. The
    // name is kept only on success; an empty path_ means there is no folder.
    std::string pattern = ::testing::TempDir() + "plot_file_XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TemporaryFolder() {
    // With no folder there is nothing to remove, and the command must not run on an empty path.
    // Write permission comes back first because rm cannot delete entries from a folder without it,
    // as when a test stops while its folder is read-only.
    if (!path_.empty())
      std::system(("chmod -R u+w '" + path_ + "'; rm -rf '" + path_ + "'").c_str());
  }
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // The names in the folder, hidden ones too.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    FILE* list = popen(("ls -A '" + path_ + "'").c_str(), "r");
    char line[512];
    while (list != nullptr && fgets(line, sizeof line, list) != nullptr) {
      // fgets keeps the line's newline, which has to go before the names can be compared.
      std::string name(line);
      if (!name.empty() && name.back() == '\n') name.pop_back();
      names.push_back(name);
    }
    if (list != nullptr) pclose(list);
    return names;
  }

 private:
  std::string path_;
};

// The file's bytes, unconverted. A file that cannot be opened gives an empty text, not a failure,
// so compare the result with a text that is not empty.
std::string Contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void Put(const std::string& path, const std::string& text) {
  // The unnamed stream is closed at the end of this statement, so the bytes are in the file before
  // the caller goes on. A file already there is replaced.
  std::ofstream(path, std::ios::binary) << text;
}

// Settings that strain the quoting: both kinds of quotes, a backslash, a tab, a control character,
// a '#', an empty text, outer spaces and characters of two and four bytes. The texts need not be
// valid numbers or formulas, since the file only has to carry them; the numeric options must stay
// within the parser's ranges or the round trip is refused.
PlotSettings EveryOption() {
  PlotSettings s;
  s.Texts.Rov = "sin(k*x)*cos(y) + \"quoted\" \\ 'Dělení nulou' ž\t";
  s.Texts.X1 = " -4 ";
  s.Texts.X2 = "4,5";
  s.Texts.Y1 = "";
  s.Texts.Y2 = "2.25e0";
  s.Texts.BoundX1 = "-π";
  // The hex escape ends at '[', which is no hex digit, so the text is "3", one escape character
  // and "[2J".
  s.Texts.BoundX2 = "3\x1b[2J";
  s.Texts.BoundY1 = "-1#not a comment";
  s.Texts.BoundY2 = "\xf0\x9f\x98\x80";
  s.Texts.Alfa = "120";
  s.Texts.Beta = "-45.5";
  s.Texts.D = "1e7";
  s.MeshDivisions = 320;
  s.HiddenLines = true;
  s.Axes = true;
  s.Style = "filled";
  s.Palette = "grey";
  s.Shade = true;
  s.Projection = "parallel";
  s.Width = 1920;
  // The smallest size the parser takes: 15 is refused for the width below.
  s.Height = 16;
  s.Functions = {{"x*y", false}, {"", true}, {"'''\"\"\"", false}};
  s.Parameters = {{"k", "1.5", "-2", "2"}, {"n", "3", "0", "10"}};
  return s;
}

TEST(PlotFile, TextReadsBackAsTheSameSettings) {
  PlotSettings derivedTop;
  derivedTop.TopEdgeGiven = false;
  PlotSettings lineEnds;
  // The carriage return must survive too: a reader that turned line ends into plain newlines would
  // give back "x\ny\n" and fail the comparison.
  lineEnds.Texts.Rov = "x\r\ny\n";
  lineEnds.Texts.D = "\"\"\"";
  const struct Case {
    const char* name;
    PlotSettings settings;
  } cases[] = {
      {"defaults", PlotSettings()},
      {"every option and awkward texts", EveryOption()},
      {"top edge left to the aspect rule", derivedTop},
      {"line ends and quotes", lineEnds},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = PlotFileText(c.settings);
    const PlotFileReading reading = ParsePlotText(text);
    ASSERT_TRUE(reading.Read) << reading.Error << "\n" << text;
    // A warning here would mean that the writer puts out a key the parser does not know.
    EXPECT_TRUE(reading.Warnings.empty());
    EXPECT_TRUE(reading.Settings == c.settings) << text;
  }
}

TEST(PlotFile, AHandEditedFileOpens) {
  const std::string text =
      "\xEF\xBB\xBF# my saddle, saved with a byte order mark\n"
      "format = 1   # the version\n"
      "colour = \"red\"\n"
      "\n"
      "[panel]\n"
      "function = 'x^2 - y^2'   # a literal string\n"
      "x1 = -4                  # numbers without quotes are texts too\n"
      "x2 = 4.5\n"
      "distance = 1e1\n"
      "bound-y2 = \"\"\"2\"\"\"\"\"  # ends in two quotes ž\n"
      "comment = \"mine\"\n"
      "\n"
      "[view]\n"
      "hidden-lines = true\n"
      "mesh = 80\n"
      "\n"
      "[[functions]]\n"
      "text = \"0\"\n"
      "\n"
      "[[parameters]]\n"
      "name = \"t\"\n"
      "speed = 2\n"
      "\n"
      "[extras]\n";
  const PlotFileReading reading = ParsePlotText(text);
  ASSERT_TRUE(reading.Read) << reading.Error;
  PlotSettings expected;
  expected.Texts.Rov = "x^2 - y^2";
  expected.Texts.X1 = "-4";
  expected.Texts.X2 = "4.5";
  // A number without quotes becomes a text from its value, not its spelling: 1e1 arrives as "10",
  // while -4 and 4.5 look the same either way.
  expected.Texts.D = "10";
  // Of the five quotes that end the value, the last three close the text and the two before them
  // belong to it.
  expected.Texts.BoundY2 = "2\"\"";
  // No key in the text gives the top edge, so the flag must come back false.
  expected.TopEdgeGiven = false;
  expected.HiddenLines = true;
  expected.MeshDivisions = 80;
  expected.Functions = {{"0", false}};
  // The entry gives only a name; the value and the two ends of the range are filled in.
  expected.Parameters = {{"t", "0", "-10", "10"}};
  EXPECT_TRUE(reading.Settings == expected) << PlotFileText(reading.Settings);
  EXPECT_EQ(reading.Warnings, (std::vector<std::string>{
                                  "line 3: unknown key 'colour', ignored",
                                  "line 11: unknown key 'comment' in [panel], ignored",
                                  "line 22: unknown key 'speed' in [[parameters]], ignored",
                                  "line 24: unknown key 'extras', ignored",
                              }));
}

TEST(PlotFile, ManyUnknownKeysGiveFewWarnings) {
  std::string text;
  for (int i = 0; i < 1000; ++i)
    text += "key" + std::to_string(i) + " = 1\n";
  const PlotFileReading reading = ParsePlotText(text);
  ASSERT_TRUE(reading.Read);
  // Twenty keys are reported one by one and the other 1000 - 20 = 980 share one last line, which
  // makes 21 warnings.
  ASSERT_EQ(reading.Warnings.size(), 21u);
  EXPECT_EQ(reading.Warnings.back(), "and 980 more unknown keys, ignored");
}

TEST(PlotFile, RefusesBadTextsWithTheirLine) {
  // One key with 100000 dots, far past the limit of 1024. It stands on the second line of its
  // case, after "x = 1".
  std::string deepDots = "a";
  for (int i = 0; i < 100000; ++i)
    deepDots += ".a";
  const struct Case {
    const char* name;
    // A std::string, because the NUL byte case has more text after its zero byte, where a plain C
    // string would end.
    std::string text;
    std::string error;
  } cases[] = {
      {"empty", "", "empty: not a plot file"},
      {"cut in a text", "[panel]\nfunction = \"sin(x", "line 2: column "},
      {"NUL byte", std::string("format = 1\n[panel]\nx1 = \"1") + '\0' + "\"\n",
       "line 3: a NUL byte: this is not a text file"},
      {"NUL by escape", "[panel]\nx1 = \"1\\u0000\"\n", "line 2: 'x1' holds a NUL character"},
      {"not UTF-8", "[panel]\n\nfunction = \"\xff\"\n", "line 3: bytes that are not UTF-8 text"},
      {"binary", "\x89PNG\r\n\x1a\n", "line 1: bytes that are not UTF-8 text"},
      // TOML allows it only in texts and comments; the library's own check of it is unsafe.
      {"Czech outside quotes", "[panel]\nfunction = ní nulou\n",
       "line 2: a character that is not ASCII outside quotes and comments"},
      // Found by the fuzzer: the parser asked whether "í" is blank, and reached undefined
      // behaviour.
      {"Czech after a number and a quote", "[panel]\nx1 = 81\"9í n\n", "line 2: column "},
      {"Czech after a text's closing quotes", "[panel]\nx1 = \"\"\"1\"\"\"\"\"ž\n",
       "line 2: a character that is not ASCII outside quotes and comments"},
      {"dotted keys nested a hundred thousand deep", "x = 1\n" + deepDots + " = 1\n",
       "line 2: keys nested deeper than a plot file can be (more than 1024 dots outside the "
       "texts)"},
      {"arrays nested too deep", "a = " + std::string(300, '['), "line 1: column "},
      {"newer format", "format = 2\n[panel]\nx1 = \"1\"\n",
       "line 1: the file is of format 2, written by a newer graph3d; this one reads format 1 and "
       "older"},
      {"format as a text", "format = \"1\"\n",
       "line 1: 'format' must be a whole number from 1 to 1; it is a text"},
      {"mesh as a text", "[view]\nmesh = \"40\"\n",
       "line 2: 'mesh' must be a whole number from 1 to 800; it is a text"},
      {"mesh too fine", "[view]\nmesh = 801\n",
       "line 2: 'mesh' must be a whole number from 1 to 800, not 801"},
      {"flag as a text", "[view]\naxes = \"yes\"\n",
       "line 2: 'axes' must be true or false; it is a text"},
      {"unknown style", "[view]\nstyle = \"wire\"\n",
       "line 2: 'style' must be mesh, surface or filled, not 'wire'"},
      {"picture too small", "[view]\nwidth = 15\n",
       "line 2: 'width' must be a whole number from 16 to 8192, not 15"},
      {"text as a list", "[panel]\nfunction = [\"x\"]\n",
       "line 2: 'function' must be a text in double quotes; it is a list"},
      {"text as infinity", "[panel]\nx1 = inf\n",
       "line 2: 'x1' must be a text in double quotes; it is a number"},
      {"panel as a value", "panel = 3\n", "line 1: 'panel' must be a table ([panel])"},
      {"functions as a table", "[functions]\ntext = \"x\"\n",
       "line 1: 'functions' must be tables written [[functions]]"},
      {"function without its text", "[[functions]]\nhidden = true\n",
       "line 1: a [[functions]] entry needs its 'text'"},
      {"eight extra functions",
       [] {
         std::string text;
         for (int i = 0; i < 8; ++i)
           text += "[[functions]]\ntext = \"x\"\n";
         return text;
       }(),
       "line 15: at most 7 [[functions]] beside the panel's function"},
      {"parameter z", "[[parameters]]\nname = \"z\"\n",
       "line 2: a parameter's 'name' must be one of the letters \"k\", \"t\", \"r\", \"s\" and "
       "\"n\""},
      {"parameter twice", "[[parameters]]\nname = \"k\"\n[[parameters]]\nname = \"k\"\n",
       "line 3: the parameter 'k' is given twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PlotFileReading reading = ParsePlotText(c.text);
    EXPECT_FALSE(reading.Read);
    // Only the beginning is compared: where the expected text stops at "column ", the rest of the
    // message is left open. The whole message is printed on failure.
    EXPECT_EQ(reading.Error.substr(0, c.error.size()), c.error) << reading.Error;
    // Nothing half read comes with the refusal.
    EXPECT_TRUE(reading.Settings == PlotSettings());
    EXPECT_TRUE(reading.Warnings.empty());
  }
}

TEST(PlotFile, ReadsFilesWithinLimits) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  Put(folder.File("plot.toml"), PlotFileText(EveryOption()));
  const std::string huge = folder.File("huge.toml");
  // Put makes the empty file first, then the comma passes its name on. Truncating it up to 2^30
  // bytes gives a size 1024 times the limit without writing any data.
  ASSERT_EQ(truncate((Put(huge, ""), huge).c_str(), off_t{1} << 30), 0);
  const std::string pipe = folder.File("pipe");
  // Opening a pipe for reading normally waits for a writer, and none ever comes here, so a reader
  // that waited would hang the test.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const struct Case {
    const char* name;
    std::string path;
    std::string error;  // empty: read
  } cases[] = {
      {"a plot", folder.File("plot.toml"), ""},
      {"missing", folder.File("none.toml"), "No such file or directory"},
      {"a folder", folder.Path(), "a folder, not a plot file"},
      {"a gigabyte", huge, "larger than a plot file can be (1 MiB)"},
      {"endless", "/dev/zero", "larger than a plot file can be (1 MiB)"},
      // No writer: read as empty at once, never waited on.
      {"a pipe", pipe, "empty: not a plot file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PlotFileReading reading = ReadPlotFile(c.path);
    EXPECT_EQ(reading.Error, c.error);
    EXPECT_EQ(reading.Read, c.error.empty());
    if (reading.Read) {
      EXPECT_TRUE(reading.Settings == EveryOption());
    }
  }
}

TEST(PlotFile, WritesAtomicallyAndKeepsTheOldFileOnFailure) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  const std::string path = folder.File("plot.toml");
  std::string why;
  ASSERT_TRUE(WritePlotFile(PlotSettings(), path, why)) << why;
  // Sets a known mode, so that the check after the next write shows the replaced file keeping it.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(WritePlotFile(EveryOption(), path, why)) << why;
  EXPECT_EQ(Contents(path), PlotFileText(EveryOption()));
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  // The exact list also shows that no temporary file was left behind, even under a hidden name.
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"plot.toml"});

  // Through a link the file it names is replaced and the link stays.
  const std::string link = folder.File("link.toml");
  // The target is relative and is resolved from the link's own folder, not from the working
  // directory.
  ASSERT_EQ(symlink("plot.toml", link.c_str()), 0);
  ASSERT_TRUE(WritePlotFile(PlotSettings(), link, why)) << why;
  EXPECT_EQ(Contents(path), PlotFileText(PlotSettings()));
  // lstat looks at the link itself; stat would follow it and report the plain file.
  ASSERT_EQ(lstat(link.c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));

  PlotSettings notUtf8;
  // The byte 0xff occurs nowhere in valid UTF-8.
  notUtf8.Texts.Rov = "x\xff";
  const struct Case {
    const char* name;
    std::string path;
    PlotSettings settings;
    std::string why;
  } failures[] = {
      {"text not UTF-8", path, notUtf8,
       "the text of function is not UTF-8, which a plot file cannot hold"},
      {"a folder", folder.Path(), PlotSettings(), "Is a directory"},
      {"no such folder", folder.File("none/plot.toml"), PlotSettings(),
       "No such file or directory"},
  };
  for (const Case& c : failures) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(WritePlotFile(c.settings, c.path, why));
    EXPECT_EQ(why, c.why);
    // Checked after every failure, whichever path was given: plot.toml still holds the default
    // settings written through the link.
    EXPECT_EQ(Contents(path), PlotFileText(PlotSettings()));
  }
  // Root is not held back by permission bits, so the write would succeed and the check would fail.
  if (geteuid() != 0) {
    // A folder that cannot take the temporary file: the old plot stays whole.
    ASSERT_EQ(chmod(folder.Path().c_str(), 0500), 0);
    // The file's own mode, 0640, would let its owner write into it; the refusal comes from the
    // folder, where no new name can be made.
    EXPECT_FALSE(WritePlotFile(EveryOption(), path, why));
    EXPECT_EQ(why, "Permission denied");
    EXPECT_EQ(Contents(path), PlotFileText(PlotSettings()));
    ASSERT_EQ(chmod(folder.Path().c_str(), 0700), 0);
  }
  std::vector<std::string> names = folder.Names();
  // The order ls gives depends on the locale, so the names are sorted by bytes before the
  // comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"link.toml", "plot.toml"}));
}

}  // namespace
}  // namespace graph3d
