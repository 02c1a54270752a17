// The view's context menu sets the mesh density and hidden lines for every later "Start", and
// the window then shows what the headless render draws with the same options.
#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <memory>

#include "desktop_test_support.h"
#include "live_view.h"
#include "shape_menu.h"
#include "svg_picture.h"

namespace graph3d {
namespace {

// Each test drives the real window through its menu entries and panel buttons, then compares the
// picture with Reference, a second render made without the window. DesktopTest supplies the window
// as view and the panel helpers Click, Edit and FieldTexts.
class ShapeMenuTest : public DesktopTest {
 protected:
  // Looks an entry up by its Qt object name, not its visible text, so the names given where the
  // menu is built ("HideLines", "Mesh40", "Style_mesh") are part of what these tests rely on.
  QAction* Action(const QString& name) {
    auto* action = view.ContextMenu().findChild<QAction*>(name);
    EXPECT_NE(action, nullptr) << name.toStdString();
    return action;
  }

  // The panel's texts rendered headless with these options.
  std::unique_ptr<TDraw3D> Reference(int meshDivisions, bool hiddenLines) {
    // Only density and hidden lines are set; style, palette, shade and axes keep the defaults of
    // RenderOptions. The texts are read from the panel at the time of the call, so after a drag
    // the expected picture has the new angles.
    auto draw = std::make_unique<TDraw3D>();
    RenderOptions options;
    options.Plot.MeshDivisions = meshDivisions;
    options.Plot.HiddenLines = hiddenLines;
    Render(*draw, FieldTexts(), options);
    return draw;
  }
};

TEST_F(ShapeMenuTest, StartsWithTheClassicRun) {
  EXPECT_FALSE(Action("HideLines")->isChecked());
  // Runs over the menu's own list of densities, so an entry added there is checked too. Only
  // Mesh40 may start checked.
  for (const int divisions : kMenuMeshDivisions)
    EXPECT_EQ(Action(QStringLiteral("Mesh%1").arg(divisions))->isChecked(), divisions == 40);
  Click("Start_Button");
  EXPECT_TRUE(SameImage(view.Draw().Image, Reference(40, false)->Image));
}

TEST_F(ShapeMenuTest, MenuChoicesReachStart) {
  // The cases run in this order on one window with no reset between them, so each starts from the
  // choices the last one left. Hidden lines go off, off, on, on, off, which covers both switching
  // and staying.
  const struct Case {
    int mesh;
    bool hidden;
  } cases[] = {{10, false}, {160, false}, {40, true}, {80, true}, {20, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mesh " << c.mesh << ", hidden " << c.hidden);
    Action(QStringLiteral("Mesh%1").arg(c.mesh))->trigger();
    // Triggering a checkable entry flips it, so it is triggered only when its state differs. At
    // {80, true} it is already on from {40, true}, and another trigger would turn it off.
    if (Action("HideLines")->isChecked() != c.hidden) Action("HideLines")->trigger();
    // One density at a time.
    for (const int divisions : kMenuMeshDivisions)
      EXPECT_EQ(Action(QStringLiteral("Mesh%1").arg(divisions))->isChecked(), divisions == c.mesh);
    // The options must follow the menu at once, before Start is clicked.
    EXPECT_EQ(view.ViewOptions().MeshDivisions, c.mesh);
    EXPECT_EQ(view.ViewOptions().HiddenLines, c.hidden);

    Click("Start_Button");
    EXPECT_TRUE(SameImage(view.Draw().Image, Reference(c.mesh, c.hidden)->Image));
    // The option shows: the picture is not the one without it.
    EXPECT_FALSE(SameImage(view.Draw().Image, Reference(c.mesh, !c.hidden)->Image));
    EXPECT_EQ(PixelsShownWrong(view), 0);
  }
  EXPECT_TRUE(platform.errorBoxes.empty());
  EXPECT_TRUE(platform.faultBoxes.empty());
}

TEST_F(ShapeMenuTest, ShortcutTogglesHiddenLines) {
  // Qt matches a shortcut only while its window is active. Without the wait the key press could
  // come too early and be lost, so the test stops here if the window never becomes active.
  view.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  QTest::keyClick(&view, Qt::Key_H, Qt::ControlModifier);
  EXPECT_TRUE(view.ViewOptions().HiddenLines);
  QTest::keyClick(&view, Qt::Key_H, Qt::ControlModifier);
  EXPECT_FALSE(view.ViewOptions().HiddenLines);
}

// A frame drawn while turning the view by hand takes the options too.
TEST_F(ShapeMenuTest, FramesWhileTurningTakeTheOptions) {
  // Start is not clicked in this test, so the picture compared below can come only from the drag.
  Action("HideLines")->trigger();
  Action("Mesh80")->trigger();
  QTest::mousePress(&view, Qt::LeftButton, {}, {300, 200});
  QTest::mouseMove(&view, {340, 170});
  QTest::mouseRelease(&view, Qt::LeftButton, {}, {340, 170});
  // The frame is drawn from the event loop after the mouse events. The limit of 100 turns makes a
  // frame that never comes fail at the next check instead of hanging the test.
  for (int turn = 0; turn < 100 && view.Live().FramePending(); ++turn)
    QCoreApplication::processEvents();
  ASSERT_FALSE(view.Live().FramePending());
  // Shows that the drag really changed the angle. Reference reads the same field, so the
  // comparisons below would not notice a drag that turned nothing.
  ASSERT_NE(Edit("EditAlfa")->text(), "30");
  EXPECT_TRUE(SameImage(view.Draw().Image, Reference(80, true)->Image));
  EXPECT_FALSE(SameImage(view.Draw().Image, Reference(80, false)->Image));
  EXPECT_EQ(PixelsShownWrong(view), 0);
}

// Style, palette and shading reach Start, the frames and the saved SVG, which holds the fill.
TEST_F(ShapeMenuTest, SurfaceChoicesReachStartAndTheSvg) {
  EXPECT_TRUE(Action("Style_mesh")->isChecked());
  EXPECT_TRUE(Action("Palette_viridis")->isChecked());
  EXPECT_FALSE(Action("Shade")->isChecked());
  // Each case holds the object names to trigger and the option values they must give.
  // Style_surface comes twice, with another palette and shading the second time.
  const struct Case {
    const char* style;
    SurfaceStyle expectedStyle;
    const char* palette;
    Palette expectedPalette;
    bool shade;
  } cases[] = {
      {"Style_surface", SurfaceStyle::kSurface, "Palette_turbo", Palette::kTurbo, false},
      {"Style_filled", SurfaceStyle::kFilled, "Palette_grey", Palette::kGrey, true},
      {"Style_surface", SurfaceStyle::kSurface, "Palette_cividis", Palette::kCividis, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    Action(c.style)->trigger();
    Action(c.palette)->trigger();
    // Shade flips like HideLines. The cases want off, on, on, so it is triggered only in the
    // second.
    if (Action("Shade")->isChecked() != c.shade) Action("Shade")->trigger();
    EXPECT_EQ(view.ViewOptions().Style, c.expectedStyle);
    EXPECT_EQ(view.ViewOptions().Colours, c.expectedPalette);
    EXPECT_EQ(view.ViewOptions().Shade, c.shade);
    Click("Start_Button");

    // One headless render serves both checks: Render draws into draw->Image and, through the
    // recorder set as Drawer, fills picture, from which the expected SVG is written. The picture
    // is declared first so that it outlives the recorder working on it.
    VectorPicture picture;
    VectorRecorder recorder(picture);
    RenderOptions options;
    options.Plot.Style = c.expectedStyle;
    options.Plot.Colours = c.expectedPalette;
    options.Plot.Shade = c.shade;
    options.Plot.Drawer = &recorder;
    auto draw = std::make_unique<TDraw3D>();
    Render(*draw, FieldTexts(), options);
    EXPECT_TRUE(SameImage(view.Draw().Image, draw->Image));
    EXPECT_EQ(PixelsShownWrong(view), 0);

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("surface.svg"));
    QString why;
    ASSERT_TRUE(view.SavePictureTo(path, why)) << why.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The whole file must match, so any difference in order, number format or colour between the
    // window's recording and the headless one fails here.
    EXPECT_EQ(file.readAll().toStdString(), SvgText(picture));
  }
  // The last case leaves the cividis palette and shading switched on, while Reference renders with
  // the defaults. Equal pictures therefore also show that neither choice affects the mesh style.
  Action("Style_mesh")->trigger();
  Click("Start_Button");
  EXPECT_TRUE(SameImage(view.Draw().Image, Reference(40, false)->Image));
  EXPECT_TRUE(platform.errorBoxes.empty());
  EXPECT_TRUE(platform.faultBoxes.empty());
}

// The SVG of a hidden-line picture holds only the visible parts: fewer and shorter strokes than
// without the option, and exactly what the headless recorder gives.
TEST_F(ShapeMenuTest, SvgKeepsTheOptions) {
  Action("HideLines")->trigger();
  Click("Start_Button");
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString path = folder.filePath(QStringLiteral("hidden.svg"));
  QString why;
  ASSERT_TRUE(view.SavePictureTo(path, why)) << why.toStdString();
  // Opens the file anew on each call, so the second call below reads what the second save wrote to
  // the same path.
  const auto savedText = [&path] {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll().toStdString();
  };
  const std::string saved = savedText();

  const auto recorded = [this](bool hidden) {
    VectorPicture picture;
    VectorRecorder recorder(picture);
    RenderOptions options;
    options.Plot.HiddenLines = hidden;
    options.Plot.Drawer = &recorder;
    auto draw = std::make_unique<TDraw3D>();
    Render(*draw, FieldTexts(), options);
    return SvgText(picture);
  };
  EXPECT_EQ(saved, recorded(true));
  // Compares the length of the SVG texts, which stands in for counting strokes.
  EXPECT_LT(saved.size(), recorded(false).size());

  // Options changed after the run do not change the picture of that run.
  Action("HideLines")->trigger();
  // No Start follows these two changes, so the second save must still give the hidden-line picture
  // at the default density.
  Action("Mesh10")->trigger();
  ASSERT_TRUE(view.SavePictureTo(path, why)) << why.toStdString();
  EXPECT_EQ(savedText(), recorded(true));
}

}  // namespace
}  // namespace graph3d
