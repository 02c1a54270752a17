// The view window at any size: the image follows the client area, the top edge follows its
// proportions, and the picture is the one the command line renders at that size.
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <memory>
#include <sstream>

#include "command_line.h"
#include "desktop_test_support.h"
#include "live_view.h"
#include "number_text.h"

namespace graph3d {
namespace {

class ViewSizeTest : public DesktopTest {
 protected:
  void DrawFrames() {
    for (int turn = 0; turn < 100 && view.Live().FramePending(); ++turn)
      QCoreApplication::processEvents();
    EXPECT_FALSE(view.Live().FramePending());
  }

  // Through the window system, as a user's drag of the frame or the title bar's button does.
  void ResizeClientArea(int width, int height) {
    // The window holds the menu bar above the view.
    const int bar = view.window()->height() - view.height();
    view.window()->windowHandle()->resize(width, height + bar);
    QCoreApplication::processEvents();
    ASSERT_EQ(view.size(), QSize(width, height));
  }

  // The top edge the aspect rule gives the default Scale for a client area of this size.
  static std::string TopEdgeFor(int width, int height) {
    return FormatFixed2(-2.5 + height * 6.0 / width);
  }

  // `graph3d --render FILE.png --size WIDTHxHEIGHT` with the default fields, read back.
  static QImage CommandLinePicture(int width, int height) {
    QTemporaryDir folder;
    const std::string path = folder.filePath(QStringLiteral("sized.png")).toStdString();
    std::ostringstream out, errors;
    const int status = RunCommandLine({"graph3d", "--render", path, "--size",
                                       std::to_string(width) + "x" + std::to_string(height)},
                                      out, errors);
    EXPECT_EQ(status, kExitDrawn) << errors.str();
    return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_BGR888);
  }

  static bool ImageEquals(const ImageBuffer& image, const QImage& picture) {
    if (picture.width() != image.Width() || picture.height() != image.Height()) return false;
    for (int y = 0; y < image.Height(); ++y)
      if (std::memcmp(picture.constScanLine(y), image.ScanLine(y),
                      3 * static_cast<std::size_t>(image.Width())) != 0)
        return false;
    return true;
  }

  void ExpectCommandLinePictureAt(int width, int height) {
    EXPECT_EQ(Edit("EditY2")->text().toStdString(), TopEdgeFor(width, height));
    EXPECT_TRUE(ImageEquals(view.Draw().Image, CommandLinePicture(width, height)));
    EXPECT_EQ(PixelsShownWrong(view), 0);
  }
};

TEST_F(ViewSizeTest, StartsAtTheClassicSize) {
  EXPECT_EQ(view.size(), QSize(750, 500));
  EXPECT_EQ(view.Draw().Image.Width(), 750);
  EXPECT_EQ(view.Draw().Image.Height(), 500);
  EXPECT_EQ(Edit("EditY2")->text(), "1.5");
}

TEST_F(ViewSizeTest, ResizedWindowDrawsTheCommandLinePictureOfItsSize) {
  Click("Start_Button");
  const struct {
    int width;
    int height;
  } sizes[] = {{900, 420}, {320, 640}, {751, 333}, {750, 500}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    ResizeClientArea(size.width, size.height);
    DrawFrames();
    ExpectCommandLinePictureAt(size.width, size.height);
  }
  EXPECT_TRUE(platform.errorBoxes.empty());
  EXPECT_TRUE(platform.faultBoxes.empty());
}

TEST_F(ViewSizeTest, MaximisedWindowDrawsAtItsNewSize) {
  Click("Start_Button");
  view.window()->showMaximized();
  ASSERT_TRUE(QTest::qWaitFor([this] { return view.size() != QSize(750, 500); }));
  DrawFrames();
  ExpectCommandLinePictureAt(view.width(), view.height());
  // And a Start there draws the same picture again.
  const ImageBuffer frame = view.Draw().Image;
  Click("Start_Button");
  EXPECT_TRUE(SameImage(view.Draw().Image, frame));
}

// Before anything is drawn a resize draws nothing: the image is white at the new size, and the
// first Start draws at it.
TEST_F(ViewSizeTest, ResizeBeforeTheFirstStartKeepsTheViewWhite) {
  ResizeClientArea(600, 300);
  DrawFrames();
  EXPECT_EQ(view.Draw().Image.Width(), 600);
  EXPECT_EQ(view.Draw().Image.Height(), 300);
  EXPECT_TRUE(IsWhite(view.Draw().Image));
  EXPECT_EQ(Edit("EditY2")->text().toStdString(), TopEdgeFor(600, 300));
  Click("Start_Button");
  ExpectCommandLinePictureAt(600, 300);
}

// A Start run keeps drawing at the size it began with; the top edge follows at once, and the
// picture of the new size comes when the run has ended.
TEST_F(ViewSizeTest, ResizeDuringAStartRunWaitsForItsEnd) {
  bool resized = false;
  const int bar = view.window()->height() - view.height();
  QTimer::singleShot(0, &view, [&] {
    view.window()->windowHandle()->resize(500, 500 + bar);
    resized = true;
  });
  Click("Start_Button");
  ASSERT_TRUE(resized);
  EXPECT_EQ(Edit("EditY2")->text().toStdString(), TopEdgeFor(500, 500));
  EXPECT_EQ(view.Draw().Image.Width(), 750);
  DrawFrames();
  ExpectCommandLinePictureAt(500, 500);
}

// A frame that fails keeps the last good picture at its own size, with white beyond it.
TEST_F(ViewSizeTest, FailedFrameAfterAResizeKeepsTheLastPicture) {
  Click("Start_Button");
  const ImageBuffer good = view.Draw().Image;
  Edit("EditRov")->setText("1/x");
  ResizeClientArea(800, 560);
  DrawFrames();
  EXPECT_TRUE(SameImage(view.Draw().Image, good));
  EXPECT_TRUE(view.windowTitle().endsWith(QString::fromUtf8("Dělení nulou")));
  const QImage shown = view.grab().toImage();
  EXPECT_EQ(shown.pixelColor(790, 550), QColor(Qt::white));
  EXPECT_TRUE(platform.errorBoxes.empty());
}

}  // namespace
}  // namespace graph3d
