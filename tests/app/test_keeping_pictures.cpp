// Keeping the picture from the view window: Save Picture (PNG, SVG) and Copy Picture, from the
// context menu and by shortcut.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <memory>

#include "desktop_test_support.h"
#include "svg_picture.h"

namespace graph3d {
namespace {

// Checks that the picture in the view can be saved as PNG or SVG and copied to the clipboard,
// through the menu and the shortcuts. The fixture draws one surface and snapshots its image and
// the panel texts; the tests then act on the view and compare the output with the live image, or
// with an SVG rendered afresh from the saved texts. ExpectUnchanged compares view and panel with
// that snapshot, so it belongs before any further run.
class KeepingPicturesTest : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    ASSERT_TRUE(folder.isValid());
    Edit("EditRov")->setText("sin(x)*cos(y)");
    Click("Start_Button");
    ASSERT_TRUE(platform.errorBoxes.empty());
    before = std::make_unique<TDraw3D>();
    // Taken after the Start click, so it holds the finished picture; a fatal failure above keeps
    // the test body from running.
    before->Image = view.Draw().Image;
    textsBefore = FieldTexts();
  }

  void ActivateView() {
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  }

  // Matches the whole text, so an entry spelled with the single character "…" is not found with
  // three dots.
  QAction* MenuAction(const QString& text) {
    for (QAction* action : view.ContextMenu().actions())
      if (action->text() == text) return action;
    ADD_FAILURE() << "no menu entry " << text.toStdString();
    return nullptr;
  }

  // Saving or copying changes nothing of the picture or the panel.
  void ExpectUnchanged() {
    EXPECT_TRUE(SameImage(view.Draw().Image, before->Image));
    const PanelTexts now = FieldTexts();
    EXPECT_EQ(now.Rov, textsBefore.Rov);
    EXPECT_EQ(now.Y2, textsBefore.Y2);
  }

  QTemporaryDir folder;
  std::unique_ptr<TDraw3D> before;
  PanelTexts textsBefore;
};

TEST_F(KeepingPicturesTest, SavesThePngOfTheImageByShortcut) {
  ActivateView();
  platform.savePath = folder.filePath("picture.png");
  QTest::keyClick(&view, Qt::Key_S, Qt::ControlModifier);
  QImage saved(platform.savePath, "PNG");
  ASSERT_FALSE(saved.isNull());
  // Gives three bytes per pixel in blue, green, red order, the layout the byte comparison below
  // relies on.
  saved = saved.convertToFormat(QImage::Format_BGR888);
  ASSERT_EQ(saved.size(), QSize(750, 500));
  // Compared row by row because QImage pads its rows to four bytes: 750 * 3 = 2250 bytes of pixels
  // sit in a row of 2252.
  for (int y = 0; y < 500; ++y)
    ASSERT_EQ(std::memcmp(saved.constScanLine(y), view.Draw().Image.ScanLine(y), 750 * 3), 0)
        << "row " << y;
  EXPECT_TRUE(platform.warningBoxes.empty());
  ExpectUnchanged();
}

TEST_F(KeepingPicturesTest, SavesTheSvgOfTheLastRunFromTheMenu) {
  platform.savePath = folder.filePath("picture.svg");
  QAction* save = MenuAction(QStringLiteral("Save Picture…"));
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(save->shortcut(), QKeySequence(QKeySequence::Save));
  save->trigger();

  auto draw = std::make_unique<TDraw3D>();
  // Renders the same texts separately and also fills draw, whose image is compared below.
  const std::string expected = CoreSvg(textsBefore, draw.get());
  QFile file(platform.savePath);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll().toStdString(), expected);
  // The run that made the vector picture drew the image on screen.
  EXPECT_TRUE(SameImage(draw->Image, view.Draw().Image));
  ExpectUnchanged();
}

TEST_F(KeepingPicturesTest, AFileThatCannotBeWrittenShowsThePathAndTheReason) {
  // The missing parent folder makes opening the file fail with ENOENT, whose system text the box
  // has to contain.
  const QString path = folder.filePath("no such folder/picture.png");
  platform.savePath = path;
  MenuAction(QStringLiteral("Save Picture…"))->trigger();
  ASSERT_EQ(platform.warningBoxes.size(), 1u);
  const QString box = platform.warningBoxes.front();
  EXPECT_TRUE(box.startsWith("Save Picture: ")) << box.toStdString();
  EXPECT_TRUE(box.contains(path)) << box.toStdString();
  EXPECT_TRUE(box.contains(QString::fromLocal8Bit(std::strerror(ENOENT)))) << box.toStdString();
  EXPECT_TRUE(platform.errorBoxes.empty());
  EXPECT_TRUE(platform.faultBoxes.empty());
  ExpectUnchanged();

  // Cancelling the dialog writes nothing and says nothing.
  platform.savePath.clear();
  MenuAction(QStringLiteral("Save Picture…"))->trigger();
  // Still the one box from the failed save; the empty folder shows that neither attempt left a
  // file behind.
  EXPECT_EQ(platform.warningBoxes.size(), 1u);
  EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST_F(KeepingPicturesTest, CopiesTheImageToTheClipboard) {
  // Ensures that an image left from earlier cannot satisfy the checks below.
  QApplication::clipboard()->clear();
  ActivateView();
  QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
  const QImage copied = QApplication::clipboard()->image().convertToFormat(QImage::Format_BGR888);
  ASSERT_EQ(copied.size(), QSize(750, 500));
  for (int y = 0; y < 500; ++y)
    ASSERT_EQ(std::memcmp(copied.constScanLine(y), view.Draw().Image.ScanLine(y), 750 * 3), 0)
        << "row " << y;
  EXPECT_EQ(MenuAction(QStringLiteral("Copy Picture"))->shortcut(),
            QKeySequence(QKeySequence::Copy));

  // The clipboard keeps its own copy: the next run does not change it.
  Edit("EditRov")->setText("x*y");
  Click("Start_Button");
  const QImage kept = QApplication::clipboard()->image().convertToFormat(QImage::Format_BGR888);
  EXPECT_EQ(kept, copied);
  // Proves that the second run really changed the picture; otherwise the equality above would show
  // nothing.
  EXPECT_FALSE(SameImage(view.Draw().Image, before->Image));
}

}  // namespace
}  // namespace graph3d
