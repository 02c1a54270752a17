// Shared pieces of the window tests: a platform that records boxes instead of showing them, a
// fixture holding the program's two windows, a headless render to compare against, and image
// helpers.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "control_panel.h"
#include "core_pictures.h"
#include "float_fault.h"
#include "image_compare.h"
#include "plot_run.h"
#include "raster.h"
#include "render.h"

namespace graph3d {

class RecordingPlatform final : public Platform {
 public:
  std::vector<QString> errorBoxes;
  std::vector<QString> faultBoxes;
  int endRequests = 0;

  // Called as a box would open, before it is recorded.
  std::function<void()> onBox;

  // Beside each error box's text, its informative text (empty when it has none).
  std::vector<QString> errorInformativeTexts;
  void ShowErrorBox(const QString& text, const QString& informativeText) override {
    if (onBox) onBox();
    errorBoxes.push_back(text);
    errorInformativeTexts.push_back(informativeText);
    if (whileErrorBoxOpen) whileErrorBoxOpen();
  }
  // What the user does before closing an error box.
  std::function<void()> whileErrorBoxOpen;
  std::vector<QString> textBoxes;
  void ShowTextBox(QWidget*, const QString& caption, const QString& text) override {
    textBoxes.push_back(caption + ": " + text);
  }
  void ShowFaultBox(const QString& text) override {
    if (onBox) onBox();
    faultBoxes.push_back(text);
  }
  void EndProgram() override { ++endRequests; }
  // The path the next "Save Picture" dialog answers; empty is a cancel.
  QString savePath;
  std::vector<QString> warningBoxes;
  QString ChooseSavePath(QWidget*) override { return savePath; }
  // The same for the next "Save Animation" dialog.
  QString animationPath;
  QString ChooseAnimationPath(QWidget*) override { return animationPath; }
  void ShowWarningBox(QWidget*, const QString& caption, const QString& text) override {
    warningBoxes.push_back(caption + ": " + text);
  }
  // The path the next plot dialog answers; empty is a cancel.
  QString plotPath;
  QString ChoosePlotPath(QWidget*, bool) override { return plotPath; }
  // Each test keeps its recent lists and session in a folder of its own.
  QTemporaryDir settingsFolder;
  QString SettingsPath() override { return settingsFolder.filePath("graph3d.ini"); }
};

// Counts the paint events a widget receives.
class PaintCounter final : public QObject {
 public:
  explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
};

// The desktop program as it stands after start-up, both windows shown and painted.
class DesktopTest : public ::testing::Test {
 protected:
  DesktopTest() : panel(platform), view(panel.Draw3D()) {}

  void SetUp() override {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QCoreApplication::processEvents();
  }

  QLineEdit* Edit(const char* name) {
    auto* edit = panel.findChild<QLineEdit*>(QString::fromUtf8(name));
    EXPECT_NE(edit, nullptr) << name;
    return edit;
  }
  QPushButton* Button(const char* name) {
    auto* button = panel.findChild<QPushButton*>(QString::fromUtf8(name));
    EXPECT_NE(button, nullptr) << name;
    return button;
  }
  void Click(const char* buttonName) { QTest::mouseClick(Button(buttonName), Qt::LeftButton); }

  // Focus and keyboard events reach only the active window.
  void ActivatePanel() {
    panel.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
  }

  // The twelve field texts as the run would read them now.
  PanelTexts FieldTexts() {
    PanelTexts texts;
    texts.X1 = Edit("EditX1")->text().toStdString();
    texts.X2 = Edit("EditX2")->text().toStdString();
    texts.Y1 = Edit("EditY1")->text().toStdString();
    texts.Y2 = Edit("EditY2")->text().toStdString();
    texts.BoundX1 = Edit("EditBoundX1")->text().toStdString();
    texts.BoundX2 = Edit("EditBoundX2")->text().toStdString();
    texts.BoundY1 = Edit("EditBoundY1")->text().toStdString();
    texts.BoundY2 = Edit("EditBoundY2")->text().toStdString();
    texts.Alfa = Edit("EditAlfa")->text().toStdString();
    texts.Beta = Edit("EditBeta")->text().toStdString();
    texts.D = Edit("EditD")->text().toStdString();
    texts.Rov = Edit("EditRov")->text().toStdString();
    return texts;
  }

  RecordingPlatform platform;
  TControl_Panel panel;
  ViewWindow& view;
};

// The same run without any window: the core's render, drawing into a fresh white image.
struct HeadlessRender {
  TDraw3D draw;
  std::vector<std::string> errors;
  std::string faultBox;  // the fault's text as its box shows it
};

// messageRounds: the run stops at this look at pending messages, as after "Exit"; -1 never.
inline void RenderHeadless(HeadlessRender& render, const PanelTexts& texts,
                           int messageRounds = -1) {
  RenderOptions options;
  int rounds = 0;
  options.AfterCurve = [&] { return messageRounds < 0 || ++rounds < messageRounds; };
  const RenderOutcome outcome = Render(render.draw, texts, options);
  if (outcome.Ending == RenderEnding::kError) render.errors.push_back(outcome.Text);
  if (outcome.Ending == RenderEnding::kFault) render.faultBox = outcome.Text;
}

// Pixels by colour: white, the pen's red (bytes 0, 0, 255), anything else.
struct PixelCensus {
  int white = 0;
  int red = 0;
  int other = 0;
};

inline PixelCensus Census(const ImageBuffer& image) {
  PixelCensus census;
  for (int y = 0; y < image.Height(); ++y) {
    const std::uint8_t* row = image.ScanLine(y);
    for (int x = 0; x < image.Width(); ++x) {
      const std::uint8_t* pixel = row + 3 * x;
      if (pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 255)
        ++census.white;
      else if (pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 255)
        ++census.red;
      else
        ++census.other;
    }
  }
  return census;
}

// What the view shows on the screen from its top left corner, below the frame's menu bar. The
// screen is the window's backing store as the platform holds it, not a fresh paint of the
// widget, so a repaint that missed a part shows.
inline QImage ShownOnScreen(ViewWindow& view, int width, int height) {
  if (view.screen() == nullptr) return {};
  const QPoint corner = view.mapTo(view.window(), QPoint(0, 0));
  return view.screen()
      ->grabWindow(view.window()->winId(), corner.x(), corner.y(), width, height)
      .toImage();
}

// What the window puts on the screen, pixel for pixel, against the buffer.
inline int PixelsShownWrong(ViewWindow& view) {
  const ImageBuffer& image = view.Draw().Image;
  const QImage shown = ShownOnScreen(view, image.Width(), image.Height());
  if (shown.width() != image.Width() || shown.height() != image.Height()) return -1;
  int wrong = 0;
  for (int y = 0; y < image.Height(); ++y) {
    const std::uint8_t* row = image.ScanLine(y);
    for (int x = 0; x < image.Width(); ++x) {
      const QRgb pixel = shown.pixel(x, y);
      if (qBlue(pixel) != row[3 * x] || qGreen(pixel) != row[3 * x + 1] ||
          qRed(pixel) != row[3 * x + 2])
        ++wrong;
    }
  }
  return wrong;
}

}  // namespace graph3d
