// Parallel projection and the viewpoints in the window: the menu's entries redraw the picture
// as the command line would, and the wheel zooms the Scale where moving the eye would change
// nothing.
#include <QAction>
#include <QMenu>
#include <QWheelEvent>
#include <memory>

#include "desktop_test_support.h"
#include "live_view.h"
#include "view_turn.h"

namespace graph3d {
namespace {

class ProjectionMenuTest : public DesktopTest {
 protected:
  void DrawFrames() {
    for (int turn = 0; turn < 100 && view.Live().FramePending(); ++turn)
      QCoreApplication::processEvents();
    EXPECT_FALSE(view.Live().FramePending());
  }

  void ActivateView() {
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  }

  QAction* Action(const char* name) {
    auto* action = view.findChild<QAction*>(QString::fromUtf8(name));
    EXPECT_NE(action, nullptr) << name;
    return action;
  }

  // The view holds the picture the core draws of the fields in this projection.
  void ExpectPictureOfFields(ProjectionKind projection) {
    RenderOptions options;
    options.Plot.Projection = projection;
    auto expected = std::make_unique<TDraw3D>();
    ASSERT_EQ(Render(*expected, FieldTexts(), options).Ending, RenderEnding::kDrawn);
    EXPECT_TRUE(SameImage(view.Draw().Image, expected->Image));
    EXPECT_EQ(PixelsShownWrong(view), 0);
  }

  void Wheel(int delta) {
    QWheelEvent wheel(QPointF(300, 200), view.mapToGlobal(QPointF(300, 200)), {}, {0, delta},
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&view, &wheel);
  }
};

TEST_F(ProjectionMenuTest, ParallelProjectionRedrawsAndNamesTheWindow) {
  QAction* parallel = Action("ParallelProjection");
  ASSERT_NE(parallel, nullptr);
  EXPECT_TRUE(parallel->isCheckable());
  EXPECT_FALSE(parallel->isChecked());
  EXPECT_EQ(parallel->shortcut(), QKeySequence(Qt::Key_P));
  Click("Start_Button");
  const ImageBuffer central = view.Draw().Image;

  ActivateView();
  QTest::keyClick(&view, Qt::Key_P);
  EXPECT_TRUE(parallel->isChecked());
  DrawFrames();
  EXPECT_EQ(view.windowTitle(), "Parallel Projection of z=f(x,y)");
  EXPECT_FALSE(SameImage(view.Draw().Image, central));
  ExpectPictureOfFields(ProjectionKind::kParallel);
  // Start draws the same, with the distance field unread.
  Edit("EditD")->setText("0");
  Click("Start_Button");
  ExpectPictureOfFields(ProjectionKind::kParallel);
  EXPECT_TRUE(platform.faultBoxes.empty());

  Edit("EditD")->setText("7");
  QTest::keyClick(&view, Qt::Key_P);
  DrawFrames();
  EXPECT_EQ(view.windowTitle(), "Central Projection of z=f(x,y)");
  EXPECT_TRUE(SameImage(view.Draw().Image, central));
}

// Central: the wheel moves the eye. Parallel: it narrows the Scale about its centre, the top
// edge following by the aspect rule, and the eye stays.
TEST_F(ProjectionMenuTest, WheelZoomsTheScaleInParallelProjection) {
  Action("ParallelProjection")->trigger();
  Click("Start_Button");
  struct Case {
    int delta;
    const char* x1;
    const char* x2;
    const char* y1;
    const char* y2;
  };
  // Each from the one before: a notch narrows by 1.1, two notches back widen by 1.21.
  const Case cases[] = {
      {120, "-2.727", "2.727", "-2.318", "1.32"},
      {-240, "-3.3", "3.3", "-2.7", "1.70"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delta);
    Wheel(c.delta);
    DrawFrames();
    EXPECT_EQ(Edit("EditX1")->text(), c.x1);
    EXPECT_EQ(Edit("EditX2")->text(), c.x2);
    EXPECT_EQ(Edit("EditY1")->text(), c.y1);
    EXPECT_EQ(Edit("EditY2")->text(), c.y2);
    EXPECT_EQ(Edit("EditD")->text(), "7");
    ExpectPictureOfFields(ProjectionKind::kParallel);
  }
  Action("ParallelProjection")->trigger();
  DrawFrames();
  Wheel(120);
  DrawFrames();
  EXPECT_EQ(Edit("EditD")->text(), "6.36");
  EXPECT_EQ(Edit("EditX1")->text(), "-3.3");
  ExpectPictureOfFields(ProjectionKind::kCentral);
}

TEST_F(ProjectionMenuTest, ViewpointsAndBackToTheLastStart) {
  Edit("EditD")->setText("9");
  Click("Start_Button");
  ActivateView();
  struct Case {
    Qt::Key key;
    const char* entry;
    std::optional<ViewPreset> preset;  // none: the last Start
  };
  const Case cases[] = {
      {Qt::Key_1, "Front", ViewPreset::kFront},
      {Qt::Key_2, "Side", ViewPreset::kSide},
      {Qt::Key_3, "Top", ViewPreset::kTop},
      {Qt::Key_Home, "As at the Last Start", std::nullopt},
  };
  auto* viewpoints = view.findChild<QMenu*>(QStringLiteral("Viewpoint"));
  ASSERT_NE(viewpoints, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    QAction* entry = nullptr;
    for (QAction* action : viewpoints->actions())
      if (action->text() == QString::fromUtf8(c.entry)) entry = action;
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->shortcut(), QKeySequence(c.key));
    QTest::keyClick(&view, c.key);
    DrawFrames();
    const PerspectiveTexts expected =
        c.preset ? PresetView(*c.preset, "9") : PerspectiveTexts{"30", "30", "9"};
    EXPECT_EQ(Edit("EditAlfa")->text().toStdString(), expected.Alfa);
    EXPECT_EQ(Edit("EditBeta")->text().toStdString(), expected.Beta);
    EXPECT_EQ(Edit("EditD")->text(), "9");
    ExpectPictureOfFields(ProjectionKind::kCentral);
  }
  EXPECT_TRUE(platform.errorBoxes.empty());
  EXPECT_TRUE(platform.faultBoxes.empty());
}

}  // namespace
}  // namespace graph3d
