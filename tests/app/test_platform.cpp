// The real boxes: read and closed from a zero timer, which fires inside the box's own loop.
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <functional>

#include "desktop_test_support.h"

namespace graph3d {
namespace {

// Opens DesktopPlatform's real message boxes and save dialog and compares what they show with the
// expected texts. Opening one blocks until it is closed, so each test first queues a zero timer
// whose lambda finds the window, copies its properties into local variables and closes it. The
// opening call then returns and the expectations read the copies. The timer has to be queued
// before that call, as nothing after it runs while the window is up.
struct BoxCase {
  const char* name;
  std::function<void(DesktopPlatform&)> open;
  const char* caption;
  const char* text;
  const char* informativeText = "";
};

TEST(DesktopPlatformTest, BoxesAreModalErrorBoxesWithOneOkButton) {
  const BoxCase cases[] = {
      {"error box", [](DesktopPlatform& p) { p.ShowErrorBox("Chybny vyraz", QString()); }, "Error",
       "Chybny vyraz"},
      {"error box with its explanation",
       [](DesktopPlatform& p) {
         p.ShowErrorBox("Dělení nulou", "Division by zero in '1/x' at x = 0, y = -2.");
       },
       "Error", "Dělení nulou", "Division by zero in '1/x' at x = 0, y = -2."},
      {"default error handling",
       [](DesktopPlatform& p) { RunHandler(p, [] { throw FloatFault(FaultKind::Overflow); }); },
       "graph3d", "Floating point overflow."},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.name);
    QString caption, text, informativeText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool seen = false;
    // Capturing by reference works because the locals belong to the loop body, which waits in
    // c.open until the box is closed.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // Used only when the active modal widget is not a message box: the first visible top-level
      // window that is one is taken instead.
      for (QWidget* window : QApplication::topLevelWidgets())
        if (!box && window->isVisible()) box = qobject_cast<QMessageBox*>(window);
      if (!box) return;
      seen = true;
      caption = box->windowTitle();
      text = box->text();
      informativeText = box->informativeText();
      icon = box->icon();
      buttons = box->standardButtons();
      // Clicking OK ends the box's loop, so it comes after everything has been copied.
      box->button(QMessageBox::Ok)->click();
    });
    DesktopPlatform platform;
    c.open(platform);
    // Without this, a box that was never found would show up only as puzzling mismatches against
    // the starting values.
    ASSERT_TRUE(seen);
    EXPECT_EQ(caption, c.caption);
    EXPECT_EQ(text, QString::fromUtf8(c.text));
    EXPECT_EQ(informativeText, QString::fromUtf8(c.informativeText));
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(buttons, QMessageBox::Ok);
  }
}

}  // namespace
}  // namespace graph3d

namespace graph3d {
namespace {

TEST(DesktopPlatformTest, SaveDialogOffersPngFirstThenSvg) {
  QString title;
  QStringList filters;
  QString selected;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    title = dialog->windowTitle();
    filters = dialog->nameFilters();
    selected = dialog->selectedNameFilter();
    // Rejecting the dialog chooses no file, which ChooseSavePath must report as an empty path.
    dialog->reject();
  });
  DesktopPlatform platform;
  EXPECT_EQ(platform.ChooseSavePath(nullptr), QString());
  EXPECT_EQ(title, "Save Picture");
  EXPECT_EQ(filters, QStringList({"PNG image (*.png)", "SVG picture (*.svg)"}));
  EXPECT_EQ(selected, "PNG image (*.png)");
}

}  // namespace
}  // namespace graph3d

namespace graph3d {
namespace {

// The account's columns line up only in a fixed-pitch font: the box shows it preformatted.
TEST(DesktopPlatformTest, TextBoxShowsItsTextPreformatted) {
  QString caption, shown;
  // Starts at a value other than the expected RichText, so the check on it passes only if the
  // lambda reached the box.
  Qt::TextFormat format = Qt::AutoText;
  QMessageBox::StandardButtons buttons;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    caption = box->windowTitle();
    shown = box->text();
    format = box->textFormat();
    buttons = box->standardButtons();
    box->button(QMessageBox::Ok)->click();
  });
  DesktopPlatform platform;
  // The text holds a < and an & that rich text would take as markup, so they must arrive escaped.
  // Its line breaks and two-space indent last only inside the pre element.
  platform.ShowTextBox(nullptr, "Function Language", "a < b\n  x & y\n");
  EXPECT_EQ(caption, "Function Language");
  EXPECT_EQ(format, Qt::RichText);
  EXPECT_EQ(shown, "<pre>a &lt; b\n  x &amp; y\n</pre>");
  EXPECT_EQ(buttons, QMessageBox::Ok);
}

}  // namespace
}  // namespace graph3d
