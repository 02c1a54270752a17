// "Functions…": the window where the user adds, edits, hides and removes the functions drawn
// after the panel's. What "Start" then draws is what the command line draws with the same
// --also options, and an error in one of them is shown in its own line edit.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QTemporaryDir>
#include <QToolButton>

#include "command_line.h"
#include "desktop_test_support.h"
#include "error_report.h"
#include "functions_window.h"

namespace graph3d {
namespace {

class FunctionsWindowTest : public DesktopTest {
 protected:
  FunctionsWindow& Open() {
    QAction* entry = view.findChild<QAction*>(QStringLiteral("FunctionsAction"));
    EXPECT_NE(entry, nullptr);
    if (entry != nullptr) entry->trigger();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view.Functions()));
    return view.Functions();
  }
  template <class Widget>
  Widget* Find(const QString& name) {
    auto* found = view.Functions().findChild<Widget*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
  }
  QLineEdit* FunctionEdit(int place) {
    return Find<QLineEdit>(QStringLiteral("ExtraFunction%1").arg(place));
  }
  QCheckBox* ShowBox(int place) {
    return Find<QCheckBox>(QStringLiteral("ShowFunction%1").arg(place));
  }
  void Add() {
    QTest::mouseClick(Find<QPushButton>(QStringLiteral("AddFunction")), Qt::LeftButton);
  }
  // Replaces the line edit's text as typing does.
  void Type(int place, const char* text) {
    QLineEdit* edit = FunctionEdit(place);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QString::fromUtf8(text));
  }

  // The command line's picture with these options, as a PNG file read back.
  QImage CommandLinePicture(std::vector<std::string> options) {
    const QString path = folder.filePath(QStringLiteral("also.png"));
    options.insert(options.begin(), {"graph3d", "--render", path.toStdString()});
    std::ostringstream out;
    std::ostringstream errors;
    EXPECT_EQ(RunCommandLine(options, out, errors), kExitDrawn) << errors.str();
    return QImage(path, "PNG").convertToFormat(QImage::Format_BGR888);
  }

  bool ShowsPicture(const QImage& picture) {
    const ImageBuffer& image = view.Draw().Image;
    if (picture.width() != image.Width() || picture.height() != image.Height()) return false;
    for (int y = 0; y < image.Height(); ++y)
      if (std::memcmp(picture.constScanLine(y), image.ScanLine(y), 3 * image.Width()) != 0)
        return false;
    return true;
  }

  QTemporaryDir folder;
};

TEST_F(FunctionsWindowTest, AddingEditingAndHidingGiveTheCommandLinesPicture) {
  FunctionsWindow& functions = Open();
  EXPECT_TRUE(functions.isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

  Add();
  Type(1, "x*y/4");
  Add();
  Type(2, "sin(x)");
  Add();
  Type(3, "0.5-x^2/8");
  // Edited, and the middle one hidden.
  Type(1, "x*y/3");
  QTest::mouseClick(ShowBox(2), Qt::LeftButton);
  EXPECT_FALSE(ShowBox(2)->isChecked());
  view.findChild<QAction*>(QStringLiteral("HideLines"))->setChecked(true);

  Click("Start_Button");
  EXPECT_TRUE(platform.errorBoxes.empty());
  EXPECT_TRUE(ShowsPicture(
      CommandLinePicture({"--hidden-lines", "--also", "x*y/3", "--also", "0.5-x^2/8"})));
  EXPECT_FALSE(ShowsPicture(CommandLinePicture({"--hidden-lines", "--also", "x*y/3"})));

  // Shown again, it is drawn in its place, the third function; removed, it is gone.
  QTest::mouseClick(ShowBox(2), Qt::LeftButton);
  Click("Start_Button");
  EXPECT_TRUE(ShowsPicture(CommandLinePicture(
      {"--hidden-lines", "--also", "x*y/3", "--also", "sin(x)", "--also", "0.5-x^2/8"})));
  QTest::mouseClick(Find<QToolButton>(QStringLiteral("RemoveFunction1")), Qt::LeftButton);
  Click("Start_Button");
  EXPECT_TRUE(ShowsPicture(
      CommandLinePicture({"--hidden-lines", "--also", "sin(x)", "--also", "0.5-x^2/8"})));
  EXPECT_EQ(FunctionEdit(1)->text(), QStringLiteral("sin(x)"));
}

TEST_F(FunctionsWindowTest, AddsUpToEightFunctionsInAll) {
  Open();
  QPushButton* add = Find<QPushButton>(QStringLiteral("AddFunction"));
  for (int k = 1; k < kMaxFunctions; ++k) {
    EXPECT_TRUE(add->isEnabled());
    Add();
  }
  EXPECT_FALSE(add->isEnabled());
  EXPECT_EQ(view.ViewOptions().ExtraFunctions.size(), static_cast<std::size_t>(kMaxFunctions - 1));
  QTest::mouseClick(Find<QToolButton>(QStringLiteral("RemoveFunction3")), Qt::LeftButton);
  EXPECT_TRUE(add->isEnabled());
}

// The box names the function by its number among those drawn; closed, the function's line
// edit has the failing characters selected. A hidden function before it does not count.
TEST_F(FunctionsWindowTest, AnErrorSelectsTheFailingFunctionsLineEdit) {
  Open();
  Add();
  Type(1, "x/2");
  Add();
  Type(2, "y+1");
  Add();
  Type(3, "1/x");
  QTest::mouseClick(ShowBox(2), Qt::LeftButton);
  Click("Start_Button");

  ASSERT_EQ(platform.errorBoxes, std::vector<QString>{QString::fromUtf8(kErrorDivisionByZero)});
  const std::string explanation = platform.errorInformativeTexts.at(0).toStdString();
  EXPECT_NE(explanation.find("in function 3 '1/x'"), std::string::npos) << explanation;
  EXPECT_TRUE(view.Functions().isVisible());
  EXPECT_EQ(view.Functions().focusWidget(), FunctionEdit(3));
  EXPECT_EQ(FunctionEdit(3)->selectedText(), QStringLiteral("/"));
  EXPECT_FALSE(Edit("EditRov")->hasSelectedText());

  // The panel's own function keeps its field, with several functions as with one.
  platform.errorBoxes.clear();
  Edit("EditRov")->setText(QStringLiteral("sqrt(x)"));
  Click("Start_Button");
  ASSERT_EQ(platform.errorBoxes, std::vector<QString>{QString::fromUtf8(kErrorSqrtArgument)});
  EXPECT_EQ(Edit("EditRov")->selectedText(), QStringLiteral("sqrt"));
}

}  // namespace
}  // namespace graph3d
