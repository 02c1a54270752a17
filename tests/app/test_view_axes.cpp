// "Axes" in the view window: a checkable entry of the context menu with its shortcut, taken by
// the next "Start" and by the SVG the window saves.
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <memory>

#include "desktop_test_support.h"
#include "live_view.h"
#include "view_window.h"

namespace graph3d {
namespace {

class ViewAxesTest : public DesktopTest {
 protected:
  QAction* AxesAction() {
    for (QAction* action : view.ContextMenu().actions())
      if (action->text() == QStringLiteral("Axes")) return action;
    return nullptr;
  }

  // The window's picture against the core's render of the same texts with the same option.
  bool ShowsTheHeadlessPicture(bool axes) {
    auto expected = std::make_unique<TDraw3D>();
    RenderOptions options;
    options.Plot.Axes = axes;
    Render(*expected, FieldTexts(), options);
    return SameImage(view.Draw().Image, expected->Image);
  }
};

TEST_F(ViewAxesTest, ShortcutTurnsThemOnForTheNextStartAndOffAgain) {
  QAction* axes = AxesAction();
  ASSERT_NE(axes, nullptr);
  EXPECT_TRUE(axes->isCheckable());
  EXPECT_FALSE(axes->isChecked());
  EXPECT_FALSE(view.ViewOptions().Axes);

  view.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  QTest::keyClick(&view, Qt::Key_A);
  EXPECT_TRUE(axes->isChecked());
  EXPECT_TRUE(view.ViewOptions().Axes);

  PaintCounter paints(view);
  Click("Start_Button");
  EXPECT_TRUE(platform.errorBoxes.empty());
  EXPECT_TRUE(ShowsTheHeadlessPicture(true));
  EXPECT_FALSE(ShowsTheHeadlessPicture(false));
  // One repaint per curve, and one more for the axes after the last.
  EXPECT_EQ(paints.count, 81);
  EXPECT_EQ(PixelsShownWrong(view), 0);

  axes->trigger();
  EXPECT_FALSE(view.ViewOptions().Axes);
  Click("Start_Button");
  EXPECT_TRUE(ShowsTheHeadlessPicture(false));
}

TEST_F(ViewAxesTest, ARunEndedByAnErrorShowsTheAxesOfWhatItEvaluated) {
  AxesAction()->trigger();
  ActivatePanel();
  Edit("EditRov")->setText(QStringLiteral("1/x"));
  PaintCounter paints(view);
  Click("Start_Button");
  ASSERT_EQ(platform.errorBoxes.size(), 1u);
  EXPECT_EQ(platform.errorBoxes[0], QStringLiteral("Dělení nulou"));
  EXPECT_TRUE(ShowsTheHeadlessPicture(true));
  EXPECT_FALSE(ShowsTheHeadlessPicture(false));
  // Twenty curves, then the axes.
  EXPECT_EQ(paints.count, 21);
  EXPECT_EQ(PixelsShownWrong(view), 0);
}

// A drag frame is a run too: it takes the option, and the screen shows box, ticks and labels.
TEST_F(ViewAxesTest, DragFramesDrawThemToo) {
  AxesAction()->trigger();
  Click("Start_Button");
  QTest::mousePress(&view, Qt::LeftButton, {}, {300, 200});
  QTest::mouseMove(&view, {320, 190});
  QTest::mouseRelease(&view, Qt::LeftButton, {}, {320, 190});
  for (int turn = 0; turn < 100 && view.Live().FramePending(); ++turn)
    QCoreApplication::processEvents();
  EXPECT_EQ(Edit("EditAlfa")->text(), "22");
  EXPECT_TRUE(ShowsTheHeadlessPicture(true));
  EXPECT_EQ(PixelsShownWrong(view), 0);
}

TEST_F(ViewAxesTest, SavedSvgHoldsTheLabels) {
  AxesAction()->trigger();
  Click("Start_Button");
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString path = folder.filePath("axes.svg");
  QString why;
  ASSERT_TRUE(view.SavePictureTo(path, why)) << why.toStdString();
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray svg = file.readAll();
  for (const char* label : {">0.4</text>", ">-1</text>", ">x</text>", ">y</text>", ">z</text>"})
    EXPECT_TRUE(svg.contains(label)) << label;
}

}  // namespace
}  // namespace graph3d
