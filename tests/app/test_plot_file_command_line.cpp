// Plot files on the command line: --save-plot keeps the options given, --plot renders them, and
// options given beside --plot take precedence over the file.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <sstream>
#include <string>
#include <vector>

#include "command_line.h"
#include "plot_file.h"

namespace graph3d {
namespace {

// Runs the command line inside the test process and compares what it leaves behind: exit status,
// error text, and the bytes of pictures and plot files. The tests work in temporary folders of
// their own and go through RunGraph3d, which packs a run's results into an Outcome. A direct
// render is the reference for the pictures drawn from a saved plot; the bad inputs are held to
// exact error texts.
struct Outcome {
  int status = -1;
  std::string errors;
};

// Takes the options by value because the program name goes in front of them, as argv[0] does;
// callers pass what follows it. Standard output is captured too, but not returned.
Outcome RunGraph3d(std::vector<std::string> options) {
  std::ostringstream out;
  std::ostringstream errors;
  options.insert(options.begin(), "graph3d");
  Outcome run;
  run.status = RunCommandLine(options, out, errors);
  run.errors = errors.str();
  return run;
}

// A file that cannot be opened reads as empty, so two absent files would compare equal. The first
// test therefore checks that its reference picture is not empty.
QByteArray Bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Standard error without the warnings of fields typed on the command line, which a file's texts
// do not get.
std::string WithoutFieldWarnings(const std::string& errors) {
  std::istringstream lines(errors);
  std::string kept;
  // rfind from position 0 can match only at the start of the line, so this is a prefix test:
  // "graph3d: warning: --x2 ..." goes, "graph3d: cannot ..." stays. getline strips the line end,
  // hence it is put back.
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("graph3d: warning: --", 0) != 0) kept += line + '\n';
  return kept;
}

// Every option of the command line that a plot file keeps, in the combinations that matter.
const std::vector<std::vector<std::string>> kOptionSets = {
    {},
    {"--mesh", "80", "--hidden-lines", "--axes"},
    {"--function",
     "sin(x)*cos(y)",
     "--x1",
     "-4",
     "--x2",
     "4",
     "--y1",
     "-3",
     "--bound-x1",
     "-3",
     "--bound-x2",
     "3",
     "--bound-y1",
     "-1",
     "--bound-y2",
     "2.5",
     "--horizontal-angle",
     "60",
     "--vertical-angle",
     "20",
     "--distance",
     "9",
     "--mesh",
     "20"},
    {"--y2", "2", "--x1", "-2", "--hidden-lines"},
    // Texts the panel reads in part, kept as typed.
    {"--distance", "7,5", "--x2", " 1.5x", "--axes"},
    // A function the run refuses, with quotes and Czech: the same error either way.
    {"--function", "\"Dělení\"*x"},
    {"--function", "sqrt(y)", "--y2", "1"},
};

TEST(PlotFileCommandLine, SavedPlotRendersAsTheOptionsGiven) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  for (const char* ending : {".png", ".svg"}) {
    for (std::size_t i = 0; i < kOptionSets.size(); ++i) {
      const std::vector<std::string>& options = kOptionSets[i];
      SCOPED_TRACE(testing::Message() << "option set " << i << ending);
      const QString direct = folder.filePath(QStringLiteral("direct") + ending);
      const QString fromFile = folder.filePath(QStringLiteral("from-file") + ending);
      const QString plot = folder.filePath("plot.toml");
      std::vector<std::string> renderOptions = options;
      renderOptions.insert(renderOptions.end(), {"--render", direct.toStdString()});
      const Outcome rendered = RunGraph3d(renderOptions);

      std::vector<std::string> saveOptions = options;
      saveOptions.insert(saveOptions.end(), {"--save-plot", plot.toStdString()});
      const Outcome saved = RunGraph3d(saveOptions);
      // This run has no --render, and success is expected even for the set whose function a render
      // refuses.
      EXPECT_EQ(saved.status, kExitDrawn) << saved.errors;

      const Outcome reread =
          RunGraph3d({"--plot", plot.toStdString(), "--render", fromFile.toStdString()});
      EXPECT_EQ(reread.status, rendered.status);
      EXPECT_EQ(reread.errors, WithoutFieldWarnings(rendered.errors));
      const QByteArray picture = Bytes(direct);
      EXPECT_FALSE(picture.isEmpty());
      EXPECT_EQ(Bytes(fromFile), picture);

      // Saving and rendering in one run: the same file and the same picture.
      const QString both = folder.filePath("both.toml");
      std::vector<std::string> bothOptions = renderOptions;
      bothOptions.insert(bothOptions.end(), {"--save-plot", both.toStdString()});
      // Without this, the picture left by the first render could pass for the one the combined run
      // should write.
      QFile::remove(direct);
      EXPECT_EQ(RunGraph3d(bothOptions).status, rendered.status);
      EXPECT_EQ(Bytes(direct), picture);
      EXPECT_EQ(Bytes(both), Bytes(plot));
    }
  }
}

TEST(PlotFileCommandLine, OptionsGivenTakePrecedenceOverTheFile) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString plot = folder.filePath("plot.toml");
  ASSERT_EQ(RunGraph3d({"--function", "x*y", "--mesh", "80", "--y2", "3", "--horizontal-angle",
                        "50", "--save-plot", plot.toStdString()})
                .status,
            kExitDrawn);
  const QString expected = folder.filePath("expected.png");
  const QString actual = folder.filePath("actual.png");
  // The reference spells out the merge: x*y and angle 50 are the file's, while mesh 10 replaces
  // 80, y2 1 replaces 3, and --hidden-lines is added.
  ASSERT_EQ(RunGraph3d({"--function", "x*y", "--mesh", "10", "--y2", "1", "--horizontal-angle",
                        "50", "--hidden-lines", "--render", expected.toStdString()})
                .status,
            kExitDrawn);
  ASSERT_EQ(RunGraph3d({"--plot", plot.toStdString(), "--mesh", "10", "--y2", "1", "--hidden-lines",
                        "--render", actual.toStdString()})
                .status,
            kExitDrawn);
  EXPECT_EQ(Bytes(actual), Bytes(expected));
}

TEST(PlotFileCommandLine, ABadPlotFileOrPathStopsBeforeAnyPicture) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string bad = folder.filePath("bad.toml").toStdString();
  {
    // The end of the block destroys the QFile, which flushes and closes it before the command line
    // opens the same path.
    QFile file(QString::fromStdString(bad));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("format = 1\n\n[view]\nmesh = \"many\"\n");
  }
  const std::string picture = folder.filePath("picture.png").toStdString();
  const std::string noFolder = folder.filePath("none/plot.toml").toStdString();
  // Two cases hold two errors at once and fix which one is reported: the byte \xff, not valid in
  // UTF-8, comes before the folder that does not exist, and the missing output option comes before
  // the contents of the bad file.
  const struct Case {
    std::vector<std::string> options;
    std::string errors;
  } cases[] = {
      {{"--plot", bad, "--render", picture},
       "graph3d: cannot open the plot file '" + bad +
           "': line 4: 'mesh' must be a whole number from 1 to 800; it is a text\n"},
      {{"--plot", "/dev/zero", "--render", picture},
       "graph3d: cannot open the plot file '/dev/zero': larger than a plot file can be (1 MiB)\n"},
      {{"--save-plot", noFolder, "--render", picture},
       "graph3d: cannot write the plot file '" + noFolder + "': No such file or directory\n"},
      {{"--save-plot", noFolder, "--function", "x\xff"},
       "graph3d: cannot write the plot file '" + noFolder +
           "': the text of function is not UTF-8, which a plot file cannot hold\n"},
      {{"--plot", bad},
       "graph3d: --render FILE.png (or --save-plot FILE) is required with options\n"
       "Try --help.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.errors);
    const Outcome run = RunGraph3d(c.options);
    EXPECT_EQ(run.status, kExitBadCommand);
    EXPECT_EQ(run.errors, c.errors);
    // The path is shared by the cases and not removed between them, so a picture written by one
    // would fail those after it too.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(picture)));
  }
}

}  // namespace
}  // namespace graph3d
