// Plot files in the window: Save then Open gives back the panel, the options and the picture;
// bad files change nothing; the recent lists and the last session live in the test's own folder.
#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include "desktop_test_support.h"
#include "functions_window.h"
#include "parameters_window.h"
#include "plot_file.h"
#include "recent_functions.h"
#include "render.h"
#include "shape_menu.h"

namespace graph3d {
namespace {

// Drives the panel's fields and the view's context menu as a user would, then compares the fields,
// the view options and the drawn image with a copy taken earlier or with a headless render. The
// test platform stands in for the desktop: it supplies the path a file dialog would return,
// collects the texts of the boxes, and names the settings file that holds the recent lists.
// Opening a plot must redraw by itself, so the tests look at the picture right after it without
// clicking Start. A second panel on the same platform plays the program's next start.
class PlotFilesWindowTest : public DesktopTest {
 protected:
  // Looks only at the menu's own entries, by their exact text; those inside submenus are not
  // found. A missing entry is recorded as a failure that names the text.
  QAction* Entry(const QString& text) {
    for (QAction* action : view.ContextMenu().actions())
      if (action->text() == text) return action;
    ADD_FAILURE() << text.toStdString();
    return nullptr;
  }
  // findChild searches by object name and descends into children of children, so it does not
  // depend on the shown text. An unknown name gives null.
  QAction* Named(const char* name) {
    return view.ContextMenu().findChild<QAction*>(QString::fromUtf8(name));
  }
  // The mesh must be one the menu offers, since 80 is looked up as "Mesh80". Lines and axes are
  // toggles: triggering one that already has the wanted state would switch it off again, hence the
  // comparisons.
  void SetOptions(int mesh, bool hidden, bool axes) {
    Named(QStringLiteral("Mesh%1").arg(mesh).toUtf8().constData())->trigger();
    if (Named("HideLines")->isChecked() != hidden) Named("HideLines")->trigger();
    if (Named("AxesAction")->isChecked() != axes) Named("AxesAction")->trigger();
  }
  // Fills all twelve fields, so nothing is left over from an earlier case. QLineEdit's setText
  // sends neither textEdited nor editingFinished, so handlers of those signals do not run here.
  void SetTexts(const PanelTexts& texts) {
    const std::pair<const char*, const std::string*> fields[] = {
        {"EditX1", &texts.X1},
        {"EditX2", &texts.X2},
        {"EditY1", &texts.Y1},
        {"EditY2", &texts.Y2},
        {"EditBoundX1", &texts.BoundX1},
        {"EditBoundX2", &texts.BoundX2},
        {"EditBoundY1", &texts.BoundY1},
        {"EditBoundY2", &texts.BoundY2},
        {"EditAlfa", &texts.Alfa},
        {"EditBeta", &texts.Beta},
        {"EditD", &texts.D},
        {"EditRov", &texts.Rov},
    };
    for (const auto& [name, text] : fields)
      Edit(name)->setText(QString::fromStdString(*text));
  }
  // The path must be set first, because the entry's handler runs inside trigger() and takes it as
  // the dialog's answer. An empty path plays a cancelled dialog.
  void SavePlot(const QString& path) {
    platform.plotPath = path;
    Entry(QStringLiteral("Save Plot…"))->trigger();
  }
  void OpenPlot(const QString& path) {
    platform.plotPath = path;
    Entry(QStringLiteral("Open Plot…"))->trigger();
  }
  QStringList RecentEntries() {
    QStringList texts;
    for (QAction* action : view.ContextMenu().findChild<QMenu*>("OpenRecent")->actions())
      texts << action->text();
    return texts;
  }

  QTemporaryDir folder;
};

struct PlotCase {
  // Names the trace and also the file saved for the case, as in "coarse with axes.toml".
  const char* name;
  PanelTexts texts;
  int mesh;
  bool hidden;
  bool axes;
};

// Other tests take entry 1 as their set of changed fields, so the order of the list matters to
// them.
std::vector<PlotCase> PlotCases() {
  PanelTexts czech;
  czech.Rov = "sin(x)*\"Dělení\"";  // refused by the run: the same box either way
  PanelTexts turned;
  turned.Rov = "sin(x*y)";
  turned.Alfa = "120";
  // The leading space and the decimal comma must come back as typed, not as a tidied number.
  turned.Beta = " 20,5";
  turned.D = "9";
  turned.X1 = "-4";
  turned.Y2 = "2";
  turned.BoundY2 = "3";
  return {
      {"defaults", PanelTexts(), 40, false, false},
      {"every option", turned, 80, true, true},
      {"coarse with axes", turned, 10, false, true},
      {"refused function", czech, 20, true, false},
  };
}

TEST_F(PlotFilesWindowTest, SaveThenOpenGivesTheSamePicture) {
  ASSERT_TRUE(folder.isValid());
  const std::vector<PlotCase> cases = PlotCases();
  for (const PlotCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Error boxes are counted per case. Warning boxes are not cleared, so the check after the loop
    // covers all the cases.
    platform.errorBoxes.clear();
    SetTexts(c.texts);
    SetOptions(c.mesh, c.hidden, c.axes);
    Click("Start_Button");
    // A copy, because the view's own TDraw3D is drawn over by the next Start and by the Open.
    const std::unique_ptr<TDraw3D> saved = std::make_unique<TDraw3D>(view.Draw());
    const std::size_t boxes = platform.errorBoxes.size();
    const QString path = folder.filePath(QString::fromUtf8(c.name) + ".toml");
    SavePlot(path);
    ASSERT_TRUE(QFile::exists(path));

    // Everything else, then the file again.
    PanelTexts other;
    other.Rov = "x+y";
    other.X2 = "5";
    SetTexts(other);
    // Each option is moved away from the case's value, so one the file failed to restore would
    // show.
    SetOptions(c.mesh == 160 ? 10 : 160, !c.hidden, !c.axes);
    Click("Start_Button");
    OpenPlot(path);

    EXPECT_TRUE(FieldTexts() == c.texts);
    EXPECT_EQ(view.ViewOptions().MeshDivisions, c.mesh);
    // The stored option and the menu's check mark are separate things, and Open has to bring both
    // up to date.
    EXPECT_EQ(Named(QStringLiteral("Mesh%1").arg(c.mesh).toUtf8().constData())->isChecked(), true);
    EXPECT_EQ(Named("HideLines")->isChecked(), c.hidden);
    EXPECT_EQ(Named("AxesAction")->isChecked(), c.axes);
    EXPECT_TRUE(SameImage(view.Draw().Image, saved->Image));
    EXPECT_EQ(PixelsShownWrong(view), 0);
    // A refused function opens its box again, as its Start did.
    EXPECT_EQ(platform.errorBoxes.size(), 2 * boxes);
  }
  EXPECT_TRUE(platform.warningBoxes.empty());
}

// The options beyond the panel's mesh, lines and axes: each is shown where the user sets it, the
// picture is the headless render of the same settings, and Save writes the file back unchanged.
TEST_F(PlotFilesWindowTest, StyleProjectionSizeFunctionsAndParametersComeBack) {
  ASSERT_TRUE(folder.isValid());
  PlotSettings settings;
  settings.Texts.Rov = "sin(k*x)*cos(y)";
  settings.Texts.Y2 = "2";
  settings.Style = "surface";
  settings.Palette = "turbo";
  settings.Shade = true;
  settings.Projection = "parallel";
  settings.Width = 600;
  settings.Height = 400;
  // The entry whose flag is true must return to the functions window but stay out of
  // ExtraFunctions, which is expected to hold "x*y/4" and "k/2".
  settings.Functions = {{"x*y/4", false}, {"x-y", true}, {"k/2", false}};
  settings.Parameters = {{"k", "1.5", "-2", "2"}};
  const QString path = folder.filePath("everything.toml");
  std::string why;
  // Written without the window, so Open is the only way these settings can reach it. encodeName
  // turns the path into the bytes the file system uses.
  ASSERT_TRUE(WritePlotFile(settings, QFile::encodeName(path).toStdString(), why)) << why;
  OpenPlot(path);
  EXPECT_TRUE(platform.warningBoxes.empty());
  EXPECT_TRUE(platform.errorBoxes.empty());

  EXPECT_TRUE(Named("Style_surface")->isChecked());
  EXPECT_TRUE(Named("Palette_turbo")->isChecked());
  EXPECT_TRUE(Named("Shade")->isChecked());
  EXPECT_TRUE(Named("ParallelProjection")->isChecked());
  EXPECT_EQ(view.ClientImageSize(), (ViewSize{600, 400}));
  EXPECT_EQ(view.Functions().Settings(), settings.Functions);
  EXPECT_EQ(view.ViewOptions().ExtraFunctions, (std::vector<std::string>{"x*y/4", "k/2"}));
  EXPECT_EQ(view.ViewOptions().Parameters[static_cast<std::size_t>(ParameterIndex('k'))], 1.5);
  EXPECT_EQ(view.Parameters().findChild<QLineEdit*>("kUpper")->text(), "2");

  RenderOptions options;
  options.Size = {600, 400};
  options.Plot = PlotOptionsOf(settings);
  // Set after the whole Plot is assigned, which would otherwise overwrite it.
  options.Plot.Parameters[static_cast<std::size_t>(ParameterIndex('k'))] = 1.5;
  const auto headless = std::make_unique<TDraw3D>();
  Render(*headless, settings.Texts, options);
  EXPECT_TRUE(SameImage(view.Draw().Image, headless->Image));
  EXPECT_EQ(PixelsShownWrong(view), 0);

  const QString again = folder.filePath("again.toml");
  SavePlot(again);
  const PlotFileReading reading = ReadPlotFile(QFile::encodeName(again).toStdString());
  ASSERT_TRUE(reading.Read) << reading.Error;
  // Both sides are turned into plot file text, so one comparison covers everything the format
  // writes.
  EXPECT_EQ(PlotFileText(reading.Settings), PlotFileText(settings));
}

TEST_F(PlotFilesWindowTest, AHandEditedFileOpensWithItsWarnings) {
  ASSERT_TRUE(folder.isValid());
  const QString path = folder.filePath("edited.toml");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(
      "# saddle, by hand\n"
      "[panel]\n"
      "function = 'x^2-y^2'  # literal\n"
      "x1 = -4\n"
      "colour = \"red\"\n"
      "[view]\n"
      "mesh = 33  # not in the menu\n");
  // Flushes the buffered text; the window opens the same path while this QFile still exists.
  file.close();
  OpenPlot(path);

  // One box for the unknown key alone: the absent format line and a mesh the menu lacks are
  // accepted without a warning.
  ASSERT_EQ(platform.warningBoxes.size(), 1u);
  EXPECT_EQ(platform.warningBoxes[0],
            "Open Plot: The plot file '" + path +
                "' holds what this program does not know:\nline 5: unknown key 'colour' in "
                "[panel], ignored");
  PanelTexts expected;
  expected.Rov = "x^2-y^2";
  expected.X1 = "-4";
  // No y2 in the file: the aspect rule's.
  auto scratch = std::make_unique<TDraw3D>();
  // At 750 by 500 the height of the y range is two thirds of the x range's width: 6 wide gives 4
  // high. It is worked out with the file's x1 of -4, not the default, and on a scratch TDraw3D, so
  // the view is left alone.
  expected.Y2 = SetY2(*scratch, expected.X1, expected.X2, expected.Y1, 750, 500);
  EXPECT_TRUE(FieldTexts() == expected);
  EXPECT_EQ(view.ViewOptions().MeshDivisions, 33);
  // A mesh of 33 has no entry, so none may stay checked, not even the one in force before the
  // Open.
  for (const int divisions : kMenuMeshDivisions)
    EXPECT_FALSE(Named(QStringLiteral("Mesh%1").arg(divisions).toUtf8().constData())->isChecked());
  RenderOptions options;
  options.Plot.MeshDivisions = 33;
  auto reference = std::make_unique<TDraw3D>();
  Render(*reference, expected, options);
  EXPECT_TRUE(SameImage(view.Draw().Image, reference->Image));
}

TEST_F(PlotFilesWindowTest, ABadFileChangesNothing) {
  ASSERT_TRUE(folder.isValid());
  // Runs while the table below is being built and returns the path for it. The QFile is closed as
  // the lambda returns, before any case opens the file.
  const auto write = [this](const char* name, const QByteArray& bytes) {
    QFile file(folder.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return folder.filePath(name);
  };
  const struct Case {
    QString path;
    QString reason;
  } cases[] = {
      {folder.filePath("none.toml"), "No such file or directory"},
      {folder.path(), "a folder, not a plot file"},
      {write("binary.toml", QByteArray("\x89PNG\r\n\x1a\n\0\0", 10)),
       "line 3: a NUL byte: this is not a text file"},
      {write("newer.toml", "format = 7\n"),
       "line 1: the file is of format 7, written by a newer graph3d; this one reads format 1 and "
       "older"},
      {write("typed.toml", "[view]\n\naxes = 1\n"),
       "line 3: 'axes' must be true or false; it is a whole number"},
      {"/dev/zero", "larger than a plot file can be (1 MiB)"},
  };
  // Starts from settings unlike the defaults, so a failed Open that reset the window would be
  // noticed as well.
  SetTexts(PlotCases()[1].texts);
  SetOptions(80, true, true);
  Click("Start_Button");
  const PanelTexts before = FieldTexts();
  const std::unique_ptr<TDraw3D> picture = std::make_unique<TDraw3D>(view.Draw());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    platform.warningBoxes.clear();
    OpenPlot(c.path);
    ASSERT_EQ(platform.warningBoxes.size(), 1u);
    EXPECT_EQ(platform.warningBoxes[0].toStdString(),
              ("Open Plot: Cannot open the plot file '" + c.path + "': " + c.reason).toStdString());
    EXPECT_TRUE(FieldTexts() == before);
    EXPECT_EQ(view.ViewOptions().MeshDivisions, 80);
    EXPECT_TRUE(view.ViewOptions().HiddenLines);
    EXPECT_TRUE(SameImage(view.Draw().Image, picture->Image));
  }
  EXPECT_TRUE(RecentEntries().isEmpty());
}

TEST_F(PlotFilesWindowTest, ASaveThatFailsShowsThePathAndTheReason) {
  ASSERT_TRUE(folder.isValid());
  // The folder is never created, so the file cannot be either.
  const QString path = folder.filePath("missing folder/plot.toml");
  SavePlot(path);
  ASSERT_EQ(platform.warningBoxes.size(), 1u);
  EXPECT_EQ(platform.warningBoxes[0],
            "Save Plot: Cannot save the plot to '" + path + "': No such file or directory");
  EXPECT_TRUE(RecentEntries().isEmpty());
  // A cancelled dialog writes nothing and says nothing.
  SavePlot(QString());
  // Still the one box from the failed save above.
  EXPECT_EQ(platform.warningBoxes.size(), 1u);
}

TEST_F(PlotFilesWindowTest, OpenRecentHoldsTheLastTen) {
  ASSERT_TRUE(folder.isValid());
  QStringList saved;
  // Twelve saves, two more than the list holds: plot11 down to plot2 must remain, newest first.
  for (int i = 0; i < 12; ++i) {
    Edit("EditRov")->setText(QStringLiteral("x*%1").arg(i));
    saved.prepend(folder.filePath(QStringLiteral("plot%1.toml").arg(i)));
    SavePlot(saved.front());
  }
  EXPECT_EQ(RecentEntries(), saved.mid(0, 10));
  // Opening one brings it to the top and opens it.
  view.ContextMenu().findChild<QMenu*>("OpenRecent")->actions().at(3)->trigger();
  // The list begins plot11, plot10, plot9, plot8, so index 3 is the plot of "x*8".
  EXPECT_EQ(Edit("EditRov")->text(), "x*8");
  EXPECT_EQ(RecentEntries().front(), saved[3]);
  // The opened plot was already listed, so it moves up instead of being added a second time.
  EXPECT_EQ(RecentEntries().size(), 10);
  // The list is the settings file's, not the window's.
  EXPECT_EQ(KeptPlots(platform.SettingsPath()).RecentPlots(), RecentEntries());
}

TEST_F(PlotFilesWindowTest, TheLastSessionComesBackOnlyWhenAskedFor) {
  SetTexts(PlotCases()[1].texts);
  SetOptions(160, true, true);
  view.window()->move(120, 240);
  panel.move(30, 20);
  // Read back after the moves, so the comparison uses the positions the windows really took.
  const QRect viewGeometry = view.window()->geometry();
  const QRect panelGeometry = panel.geometry();
  // Leaving through Exit is what puts the session on record for the next start.
  Click("Exit_Button");
  ASSERT_EQ(platform.endRequests, 1);

  // The next start: the usual defaults.
  TControl_Panel next(platform);
  ViewWindow& nextView = next.Draw3D();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&nextView));
  auto field = [&next](const char* name) {
    return next.findChild<QLineEdit*>(QString::fromUtf8(name))->text().toStdString();
  };
  EXPECT_EQ(field("EditRov"), PanelTexts().Rov);
  EXPECT_EQ(nextView.ViewOptions().MeshDivisions, 40);
  // Tells the usual placement from the moved one; without a difference here, the geometry check
  // after the restore would prove nothing.
  EXPECT_NE(nextView.window()->geometry(), viewGeometry);

  // Entry() searches the fixture's own view, so the second window's menu is searched here.
  QAction* restore = nullptr;
  for (QAction* action : nextView.ContextMenu().actions())
    if (action->text() == QStringLiteral("Restore Last Session")) restore = action;
  ASSERT_NE(restore, nullptr);
  restore->trigger();
  EXPECT_EQ(field("EditRov"), PlotCases()[1].texts.Rov);
  EXPECT_EQ(field("EditBeta"), PlotCases()[1].texts.Beta);
  EXPECT_EQ(nextView.ViewOptions().MeshDivisions, 160);
  EXPECT_TRUE(nextView.ViewOptions().HiddenLines);
  EXPECT_TRUE(nextView.ViewOptions().Axes);
  EXPECT_EQ(nextView.window()->geometry(), viewGeometry);
  EXPECT_EQ(next.geometry(), panelGeometry);
  EXPECT_EQ(nextView.size(), QSize(750, 500));
}

TEST_F(PlotFilesWindowTest, TheFunctionFieldOffersTheFunctionsRun) {
  QLineEdit* function = Edit("EditRov");
  // The second "x" must move the earlier one up rather than be listed twice, which gives x*y, x,
  // y.
  for (const char* text : {"x", "y", "x", "x*y"}) {
    function->setText(QString::fromUtf8(text));
    Click("Start_Button");
  }
  auto* recent = function->findChild<QCompleter*>("RecentFunctions");
  ASSERT_NE(recent, nullptr);
  // Reads the model afresh at each call, so it also serves after the later runs.
  auto list = [recent] {
    QStringList texts;
    for (int row = 0; row < recent->model()->rowCount(); ++row)
      texts << recent->model()->index(row, 0).data().toString();
    return texts;
  };
  EXPECT_EQ(list(), QStringList({"x*y", "x", "y"}));

  // Typing offers nothing and completes nothing; the down arrow opens the list.
  ActivatePanel();
  function->setFocus();
  function->setText(QString());
  QTest::keyClicks(function, "x");
  EXPECT_EQ(function->text(), "x");
  EXPECT_FALSE(recent->popup()->isVisible());
  QTest::keyClick(function, Qt::Key_Down);
  EXPECT_TRUE(recent->popup()->isVisible());
  EXPECT_EQ(function->text(), "x");
  // The list is not filtered by the typed "x": "y" is offered too.
  EXPECT_EQ(recent->popup()->model()->rowCount(), 3);
  // Row 2 is the oldest function, "y". Return goes to the popup, which passes the choice on to the
  // field.
  recent->popup()->setCurrentIndex(recent->popup()->model()->index(2, 0));
  QTest::keyClick(recent->popup(), Qt::Key_Return);
  EXPECT_EQ(function->text(), "y");

  // Runs x+0 to x+24 on top of the three functions already listed, to press the list against its
  // limit.
  for (int i = 0; i < 25; ++i) {
    function->setText(QStringLiteral("x+%1").arg(i));
    Click("Start_Button");
  }
  ASSERT_EQ(list().size(), kRecentFunctions);
  EXPECT_EQ(list().front(), "x+24");
  EXPECT_EQ(KeptPlots(platform.SettingsPath()).RecentFunctions(), list());
}

}  // namespace
}  // namespace graph3d
