// Turning the view by hand: drag, wheel, keys and fit write the panel's fields and draw one
// frame of them, never a box; nothing moves while a Start run draws.
#include <QAction>
#include <QMenu>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <cctype>
#include <memory>
#include <optional>

#include "desktop_test_support.h"
#include "live_view.h"
#include "segment_counter.h"
#include "svg_picture.h"

namespace graph3d {
namespace {

class LiveViewTest : public DesktopTest {
 protected:
  // Lets the event loop draw the frame the last changes asked for.
  void DrawFrames() {
    for (int turn = 0; turn < 100 && view.Live().FramePending(); ++turn)
      QCoreApplication::processEvents();
    EXPECT_FALSE(view.Live().FramePending());
  }

  void ActivateView() {
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  }

  void Drag(QPoint from, const std::vector<QPoint>& path) {
    QTest::mousePress(&view, Qt::LeftButton, {}, from);
    for (QPoint to : path)
      QTest::mouseMove(&view, to);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, path.empty() ? from : path.back());
  }

  void ExpectPerspective(const char* alfa, const char* beta, const char* distance) {
    EXPECT_EQ(Edit("EditAlfa")->text(), alfa);
    EXPECT_EQ(Edit("EditBeta")->text(), beta);
    EXPECT_EQ(Edit("EditD")->text(), distance);
  }

  // The view holds and shows the picture of the fields as they stand.
  void ExpectPictureOfFields() {
    HeadlessRender reference;
    RenderHeadless(reference, FieldTexts());
    EXPECT_TRUE(reference.errors.empty());
    EXPECT_TRUE(reference.faultBox.empty());
    EXPECT_TRUE(SameImage(view.Draw().Image, reference.draw.Image));
    EXPECT_EQ(PixelsShownWrong(view), 0);
  }

  QAction* MenuAction(const char* text) {
    for (QAction* action : view.ContextMenu().actions())
      if (action->text() == QString::fromUtf8(text)) return action;
    ADD_FAILURE() << "no menu entry " << text;
    return nullptr;
  }

  void ExpectNoBoxes() {
    EXPECT_TRUE(platform.errorBoxes.empty());
    EXPECT_TRUE(platform.faultBoxes.empty());
    EXPECT_TRUE(platform.warningBoxes.empty());
  }
};

TEST_F(LiveViewTest, DragTurnsByItsDistanceFromThePress) {
  struct Case {
    const char* name;
    std::vector<QPoint> path;  // from (300, 200)
    const char* alfa;
    const char* beta;
  };
  const Case cases[] = {
      {"right", {{305, 200}, {310, 200}}, "26", "30"},
      {"down and left", {{280, 210}, {275, 225}}, "40", "40"},
      {"past a full turn", {{100, 200}, {-600, 200}}, "30", "30"},
      {"up past the pole", {{300, 0}, {300, -400}}, "30", "-90"},
      {"there and back", {{400, 300}, {300, 200}}, "30", "30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Edit("EditAlfa")->setText("30");
    Edit("EditBeta")->setText("30");
    Drag({300, 200}, c.path);
    DrawFrames();
    ExpectPerspective(c.alfa, c.beta, "7");
    if (c.alfa != std::string("30") || c.beta != std::string("30")) {
      ExpectPictureOfFields();
    }
  }
  ExpectNoBoxes();
}

// A frame is exactly what Start then draws from the same fields.
TEST_F(LiveViewTest, FrameEqualsTheStartPicture) {
  Drag({300, 200}, {{330, 180}});
  DrawFrames();
  ExpectPerspective("18", "22", "7");
  const ImageBuffer frame = view.Draw().Image;
  Click("Start_Button");
  EXPECT_TRUE(SameImage(view.Draw().Image, frame));
  ExpectNoBoxes();
}

// Moves faster than frames: one frame, of the last position, with one repaint.
TEST_F(LiveViewTest, FastMovesDrawOnlyTheLatestPosition) {
  PaintCounter paints(view);
  std::vector<QPoint> path;
  for (int step = 1; step <= 30; ++step)
    path.push_back({300 + 2 * step, 200 + step});
  Drag({300, 200}, path);
  EXPECT_TRUE(view.Live().FramePending());
  DrawFrames();
  EXPECT_EQ(paints.count, 1);
  ExpectPerspective("6", "42", "7");
  ExpectPictureOfFields();
}

// Across an angle whose viewing set-up faults, and over a function error: no box, the last good
// picture stays, the text goes to the title, and the drag goes on.
TEST_F(LiveViewTest, FailedFramesKeepTheLastGoodPicture) {
  struct Case {
    const char* name;
    const char* function;         // typed after the good picture was drawn
    const char* alfa;             // at the press
    const char* beta;             //
    std::vector<QPoint> failing;  // from (300, 200), each frame fails
    std::optional<QPoint> recovering;
    const char* text;
  };
  const Case cases[] = {
      {"horizontal angle 0",
       "exp(-x^2-y^2)",
       "2",
       "30",
       {{305, 200}},
       QPoint(320, 200),
       "Floating point division by zero."},
      {"vertical angle 0",
       "exp(-x^2-y^2)",
       "30",
       "2",
       {{300, 195}},
       QPoint(300, 180),
       "Floating point division by zero."},
      {"function error", "1/x", "30", "30", {{305, 200}, {290, 230}}, std::nullopt, "Dělení nulou"},
  };
  const std::string title = view.windowTitle().toStdString();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Edit("EditRov")->setText("exp(-x^2-y^2)");
    Edit("EditAlfa")->setText(c.alfa);
    Edit("EditBeta")->setText(c.beta);
    Click("Start_Button");
    const ImageBuffer good = view.Draw().Image;
    Edit("EditRov")->setText(QString::fromUtf8(c.function));

    QTest::mousePress(&view, Qt::LeftButton, {}, {300, 200});
    for (QPoint to : c.failing) {
      QTest::mouseMove(&view, to);
      DrawFrames();
      EXPECT_TRUE(SameImage(view.Draw().Image, good));
      EXPECT_EQ(PixelsShownWrong(view), 0);
      EXPECT_EQ(view.windowTitle().toStdString(), title + " \u2014 " + c.text);
    }
    if (c.recovering) {
      QTest::mouseMove(&view, *c.recovering);
      DrawFrames();
      EXPECT_FALSE(SameImage(view.Draw().Image, good));
      ExpectPictureOfFields();
      EXPECT_EQ(view.windowTitle().toStdString(), title);
    }
    QTest::mouseRelease(&view, Qt::LeftButton, {}, c.recovering.value_or(c.failing.back()));
  }
  ExpectNoBoxes();
  // Start with the same fields still shows the classic box, and the title is plain again.
  Click("Start_Button");
  EXPECT_EQ(platform.errorBoxes, std::vector<QString>{"Dělení nulou"});
  EXPECT_EQ(view.windowTitle().toStdString(), title);
}

TEST_F(LiveViewTest, WheelMovesTheEye) {
  struct Case {
    int delta;  // eighths of a degree; a notch is 120
    const char* distance;
  };
  const Case cases[] = {{120, "6.36"}, {-120, "7.7"}, {240, "5.79"}, {60, "6.67"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delta);
    Edit("EditD")->setText("7");
    QWheelEvent wheel(QPointF(300, 200), view.mapToGlobal(QPointF(300, 200)), {}, {0, c.delta},
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&view, &wheel);
    DrawFrames();
    ExpectPerspective("30", "30", c.distance);
    ExpectPictureOfFields();
  }
  ExpectNoBoxes();
}

// Arrows turn as a drag would move the pointer, "+" and "-" move the eye, Home goes back to
// the last Start.
TEST_F(LiveViewTest, KeysTurnZoomAndGoHome) {
  Edit("EditAlfa")->setText("50");
  Edit("EditBeta")->setText("20");
  Edit("EditD")->setText("9");
  Click("Start_Button");
  ActivateView();
  struct Case {
    Qt::Key key;
    const char* alfa;
    const char* beta;
    const char* distance;
  };
  const Case cases[] = {
      {Qt::Key_Left, "55", "20", "9"},     {Qt::Key_Right, "50", "20", "9"},
      {Qt::Key_Up, "50", "15", "9"},       {Qt::Key_Down, "50", "20", "9"},
      {Qt::Key_Plus, "50", "20", "8.18"},  {Qt::Key_Minus, "50", "20", "9"},
      {Qt::Key_Equal, "50", "20", "8.18"}, {Qt::Key_Right, "45", "20", "8.18"},
      {Qt::Key_Home, "50", "20", "9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
    QTest::keyClick(&view, c.key);
    DrawFrames();
    ExpectPerspective(c.alfa, c.beta, c.distance);
    ExpectPictureOfFields();
  }
  ExpectNoBoxes();
}

// Segments the picture of the texts draws, and all the mesh has.
std::pair<std::size_t, std::size_t> DrawnAndAllSegments(const PanelTexts& texts) {
  VectorPicture picture;
  VectorRecorder recorder(picture);
  RenderOptions options;
  options.Plot.Drawer = &recorder;
  auto draw = std::make_unique<TDraw3D>();
  Render(*draw, texts, options);
  std::size_t drawn = 0;
  for (const auto& curve : picture.Curves)
    drawn += curve.size();
  SegmentCounter counter;
  options.Plot.Drawer = &counter;
  Render(*draw, texts, options);
  return {drawn, counter.segments};
}

TEST_F(LiveViewTest, FitPutsTheWholeMeshInTheView) {
  struct Case {
    const char* name;
    const char* function;
    bool byKey;  // else the context menu's entry
  };
  const Case cases[] = {
      {"runs off the top, key F", "x^2-y^2", true},
      {"small in the middle, menu", "exp(-x^2-y^2)/10", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Edit("EditRov")->setText(QString::fromUtf8(c.function));
    Edit("EditX1")->setText("-3");
    Edit("EditX2")->setText("3");
    Edit("EditY1")->setText("-2.5");
    Click("Start_Button");
    if (c.byKey) {
      ActivateView();
      QTest::keyClick(&view, Qt::Key_F);
    } else {
      MenuAction("Fit to Window")->trigger();
    }
    DrawFrames();
    const PanelTexts texts = FieldTexts();
    EXPECT_NE(texts.X1, "-3");
    // The top edge by the aspect rule, as when leaving the fields.
    TDraw3D scratch;
    EXPECT_EQ(texts.Y2, SetY2(scratch, texts.X1, texts.X2, texts.Y1, view.width(), view.height()));
    const auto [drawn, all] = DrawnAndAllSegments(texts);
    EXPECT_EQ(drawn, all);
    ExpectPictureOfFields();
  }
  ExpectNoBoxes();
}

TEST_F(LiveViewTest, FitChangesNothingWhenNothingIsProjected) {
  Click("Start_Button");
  const ImageBuffer before = view.Draw().Image;
  Edit("EditAlfa")->setText("0");
  const PanelTexts texts = FieldTexts();
  PaintCounter paints(view);
  MenuAction("Fit to Window")->trigger();
  DrawFrames();
  EXPECT_EQ(FieldTexts().X1, texts.X1);
  EXPECT_EQ(FieldTexts().X2, texts.X2);
  EXPECT_EQ(FieldTexts().Y1, texts.Y1);
  EXPECT_EQ(FieldTexts().Y2, texts.Y2);
  EXPECT_EQ(paints.count, 0);
  EXPECT_TRUE(SameImage(view.Draw().Image, before));
  ExpectNoBoxes();
}

// While the mesh grows, the view stays as Start drew it; afterwards a drag works again.
TEST_F(LiveViewTest, NothingMovesDuringAStartRun) {
  ActivateView();
  QTimer::singleShot(0, &view, [this] {
    Drag({300, 200}, {{340, 220}});
    QWheelEvent wheel(QPointF(300, 200), view.mapToGlobal(QPointF(300, 200)), {}, {0, 120},
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&view, &wheel);
    QTest::keyClick(&view, Qt::Key_Left);
    QTest::keyClick(&view, Qt::Key_F);
  });
  PaintCounter paints(view);
  Click("Start_Button");
  EXPECT_EQ(paints.count, 80);
  EXPECT_FALSE(view.Live().FramePending());
  ExpectPerspective("30", "30", "7");
  EXPECT_EQ(FieldTexts().X1, "-3");
  ExpectPictureOfFields();

  Drag({300, 200}, {{340, 220}});
  DrawFrames();
  ExpectPerspective("14", "38", "7");
  ExpectPictureOfFields();
  ExpectNoBoxes();
}

TEST_F(LiveViewTest, MenuBringsBackTheClosedPanel) {
  panel.close();
  EXPECT_FALSE(panel.isVisible());
  MenuAction("Show Control Panel")->trigger();
  EXPECT_TRUE(panel.isVisible());
}

// The view paints every pixel itself: beyond the image of a window made larger, white.
TEST_F(DesktopTest, EnlargedViewShowsWhiteBeyondTheImage) {
  Click("Start_Button");
  view.resize(820, 560);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  view.repaint();
  const QImage shown = ShownOnScreen(view, 820, 560);
  ASSERT_EQ(shown.size(), QSize(820, 560));
  int notWhite = 0;
  for (int y = 0; y < 560; ++y)
    for (int x = 0; x < 820; ++x)
      if ((x >= kViewWidth || y >= kViewHeight) && shown.pixel(x, y) != qRgb(255, 255, 255))
        ++notWhite;
  EXPECT_EQ(notWhite, 0);
  EXPECT_EQ(PixelsShownWrong(view), 0);
}

// Return and Enter press a focused button, as Space does.
TEST_F(DesktopTest, ReturnAndEnterPressTheFocusedButton) {
  struct Case {
    const char* button;
    Qt::Key key;
    int repaints;
    int endRequests;
  };
  const Case cases[] = {
      {"Start_Button", Qt::Key_Return, 80, 0},
      {"Start_Button", Qt::Key_Enter, 80, 0},
      {"Exit_Button", Qt::Key_Return, 0, 1},
  };
  ActivatePanel();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.button << " " << c.key);
    Button(c.button)->setFocus(Qt::TabFocusReason);
    PaintCounter paints(view);
    QTest::keyClick(Button(c.button), c.key);
    EXPECT_EQ(paints.count, c.repaints);
    EXPECT_EQ(platform.endRequests, c.endRequests);
  }
  EXPECT_TRUE(platform.errorBoxes.empty());
  EXPECT_TRUE(platform.faultBoxes.empty());
}

// Without a display the program says so on one line and ends with status 2, instead of
// aborting in the platform plugin; a platform named by hand that fails keeps Qt's words.
TEST(NoDisplay, OneLineAndStatusTwo) {
  const QString noDisplay = QStringLiteral(
      "graph3d: no display found (DISPLAY and WAYLAND_DISPLAY are unset, or the display "
      "refused the connection); 'graph3d --render FILE.png' draws without one\n");
  struct Case {
    const char* name;
    const char* display;   // nullptr: unset
    const char* platform;  // nullptr: unset
    bool oneLine;          // else Qt's message
  };
  const Case cases[] = {
      {"nothing named", nullptr, nullptr, true},
      {"a display that refuses", ":987", nullptr, true},
      {"xcb asked for, no display", nullptr, "xcb", true},
      {"a platform that does not exist", nullptr, "graph3d-no-such-platform", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
      environment.remove(QString::fromUtf8(name));
    if (c.display) environment.insert(QStringLiteral("DISPLAY"), QString::fromUtf8(c.display));
    if (c.platform)
      environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromUtf8(c.platform));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(GRAPH3D_BINARY), QStringList{});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 2);
    EXPECT_EQ(program.readAllStandardOutput(), QByteArray());
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    if (c.oneLine) {
      EXPECT_EQ(errors, noDisplay);
    } else {
      EXPECT_TRUE(errors.contains(QStringLiteral("Qt platform plugin"))) << errors.toStdString();
      EXPECT_FALSE(errors.contains(QStringLiteral("no display found")));
    }
  }
}

}  // namespace
}  // namespace graph3d
