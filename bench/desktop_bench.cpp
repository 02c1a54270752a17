// Time to picture on the desktop: from a click on "Start" to the run's last repaint, with the
// 80 repaints and the message processing between curves, under the offscreen platform. Its peer
// is the same run without any window. And the frames of a drag, each a whole render and one
// repaint.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <string>
#include <vector>

#include "bench_support.h"
#include "control_panel.h"
#include "live_view.h"
#include "parameters_window.h"

namespace graph3d::bench {
namespace {

// One repaint per curve: 40 curves in each direction over the default domain.
constexpr std::int64_t kRepaintsPerRun = 80;

// Records the boxes instead of opening them: nothing modal may stop the clock.
class QuietPlatform final : public Platform {
 public:
  void ShowErrorBox(const QString& text, const QString&) override {
    boxes.push_back(text.toStdString());
  }
  void ShowTextBox(QWidget*, const QString&, const QString&) override {}
  void ShowFaultBox(const QString& text) override { boxes.push_back(text.toStdString()); }
  void EndProgram() override {}
  QString ChooseSavePath(QWidget*) override { return {}; }
  QString ChooseAnimationPath(QWidget*) override { return {}; }
  void ShowWarningBox(QWidget*, const QString&, const QString& text) override {
    boxes.push_back(text.toStdString());
  }
  QString ChoosePlotPath(QWidget*, bool) override { return {}; }
  // Nothing of a benchmark's run is kept for the user's next session.
  QString SettingsPath() override { return settings.filePath(QStringLiteral("graph3d.ini")); }

  QTemporaryDir settings;
  std::vector<std::string> boxes;
};

// Counts the view window's paint events, to show that every curve was repainted.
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

// The program's two windows, shown as after start-up.
struct ShownWindows {
  QuietPlatform platform;
  TControl_Panel panel{platform};
  ViewWindow& view{panel.Draw3D()};

  // False, the benchmark skipped, when they could not be shown.
  bool Shown(benchmark::State& state) {
    if (QTest::qWaitForWindowExposed(&view) && QTest::qWaitForWindowExposed(&panel)) return true;
    state.SkipWithError("the windows were not shown");
    return false;
  }
  // True, the benchmark failed with its text, when the run showed a box.
  bool ShowedABox(benchmark::State& state) const {
    if (platform.boxes.empty()) return false;
    state.SkipWithError(platform.boxes.front().c_str());
    return true;
  }
};

void BM_DesktopStartToPicture(benchmark::State& state) {
  ShownWindows windows;
  if (!windows.Shown(state)) return;
  TControl_Panel& panel = windows.panel;
  QWidget& view = windows.view;
  QCoreApplication::processEvents();
  auto* start = panel.findChild<QPushButton*>(QStringLiteral("Start_Button"));
  if (start == nullptr) {
    state.SkipWithError("no Start_Button");
    return;
  }
  PaintCounter paints(view);
  std::int64_t runs = 0;
  for (auto _ : state) {
    // The click returns when the run has repainted its last curve and processed the messages.
    QTest::mouseClick(start, Qt::LeftButton);
    ++runs;
  }
  if (windows.ShowedABox(state)) return;
  if (paints.count != kRepaintsPerRun * runs) {
    state.SkipWithError("the run did not repaint once per curve");
  }
}

// The peer, measured beside it in the same process.
void BM_DesktopPeerHeadless(benchmark::State& state) {
  RenderRepeatedly(state);
}

// The benchmarks' function of 68 items.
constexpr char kLongFunction[] =
    "sin(x)*cos(y)+exp(-x^2-y^2)*2-sqrt(x^2+y^2+1)/(1+x^2)+arctan(x*y)-ln(x^2+y^2+1)/2+abs(x-y)^"
    "3/10-sqr(x+y)*0.3";

// One drag frame: the pointer moves a pixel with the button held, the angle fields change, the
// zero timer draws the frame (a whole render) and repaints it. The pointer swings over 40
// pixels, 16 degrees, away from the angles that fault.
void DragFrames(benchmark::State& state, const char* function) {
  ShownWindows windows;
  if (!windows.Shown(state)) return;
  TControl_Panel& panel = windows.panel;
  ViewWindow& view = windows.view;
  if (function != nullptr)
    panel.findChild<QLineEdit*>(QStringLiteral("EditRov"))->setText(QString::fromUtf8(function));
  QCoreApplication::processEvents();
  PaintCounter paints(view);
  const QPoint press(300, 200);
  QTest::mousePress(&view, Qt::LeftButton, {}, press);
  std::int64_t frames = 0;
  for (auto _ : state) {
    ++frames;
    const int swing = static_cast<int>(frames % 80);
    QTest::mouseMove(&view, press + QPoint(swing < 40 ? swing + 1 : 79 - swing, 0));
    while (view.Live().FramePending())
      QCoreApplication::processEvents();
  }
  QTest::mouseRelease(&view, Qt::LeftButton, {}, press);
  if (windows.ShowedABox(state)) return;
  if (paints.count != frames) {
    state.SkipWithError("not one repaint per frame");
  } else if (view.windowTitle() != QStringLiteral("Central Projection of z=f(x,y)")) {
    state.SkipWithError(view.windowTitle().toStdString().c_str());
  }
}

// One resize frame at 1920 x 1080: the window's height changes by a pixel, so the top edge is
// derived again and a whole render at the new size is drawn and repainted.
void BM_ResizeFrame1080(benchmark::State& state) {
  ShownWindows windows;
  if (!windows.Shown(state)) return;
  TControl_Panel& panel = windows.panel;
  ViewWindow& view = windows.view;
  // A picture on screen, so that a resize draws a frame.
  QTest::mouseClick(panel.findChild<QPushButton*>(QStringLiteral("Start_Button")), Qt::LeftButton);
  view.resize(1920, 1080);
  while (view.Live().FramePending())
    QCoreApplication::processEvents();
  PaintCounter paints(view);
  std::int64_t frames = 0;
  for (auto _ : state) {
    ++frames;
    view.resize(1920, 1080 - static_cast<int>(frames % 2));
    QCoreApplication::processEvents();
    while (view.Live().FramePending())
      QCoreApplication::processEvents();
  }
  if (windows.ShowedABox(state)) return;
  if (view.Draw().Image.Width() != 1920 || paints.count < frames) {
    state.SkipWithError("the frames did not follow the window's size");
  }
}

void BM_DragFrameDefault(benchmark::State& state) {
  DragFrames(state, nullptr);
}

void BM_DragFrameLong(benchmark::State& state) {
  DragFrames(state, kLongFunction);
}

// One slider frame: the parameters window's slider moves a step by its arrow key, the value
// changes, and the zero timer draws the frame (a whole render, the heights evaluated again, since
// the parameter changed) and repaints it. The default panel with a parameter in its function;
// the slider swings over 40 steps, k from 0 to 4.
void BM_SliderFrame(benchmark::State& state) {
  ShownWindows windows;
  if (!windows.Shown(state)) return;
  TControl_Panel& panel = windows.panel;
  ViewWindow& view = windows.view;
  panel.findChild<QLineEdit*>(QStringLiteral("EditRov"))
      ->setText(QStringLiteral("k*exp(-x^2-y^2)"));
  ParametersWindow& window = view.ShowParameters();
  auto* slider = window.findChild<QSlider*>(QStringLiteral("kSlider"));
  if (slider == nullptr || !QTest::qWaitForWindowExposed(&window)) {
    state.SkipWithError("no slider for k");
    return;
  }
  QCoreApplication::processEvents();
  PaintCounter paints(view);
  std::int64_t frames = 0;
  for (auto _ : state) {
    ++frames;
    const int swing = static_cast<int>(frames % 80);
    QTest::keyClick(slider, swing < 40 ? Qt::Key_Right : Qt::Key_Left);
    while (view.Live().FramePending())
      QCoreApplication::processEvents();
  }
  if (windows.ShowedABox(state)) return;
  if (paints.count != frames) {
    state.SkipWithError("not one repaint per frame");
  }
}

}  // namespace

// Wall-clock time: Qt paints partly on threads of its own, and the user waits for all of them.
BENCHMARK(BM_DesktopStartToPicture)
    ->Name("desktop/start_to_picture")
    ->UseRealTime()
    ->Apply(WithMinimum);
BENCHMARK(BM_DesktopPeerHeadless)->Name("desktop/headless")->UseRealTime()->Apply(WithMinimum);
BENCHMARK(BM_DragFrameDefault)->Name("desktop/drag_frame/exp")->UseRealTime()->Apply(WithMinimum);
BENCHMARK(BM_DragFrameLong)->Name("desktop/drag_frame/long")->UseRealTime()->Apply(WithMinimum);
BENCHMARK(BM_SliderFrame)->Name("desktop/slider_frame")->UseRealTime()->Apply(WithMinimum);
BENCHMARK(BM_ResizeFrame1080)
    ->Name("desktop/resize_frame_1920x1080")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Apply(WithMinimum);

}  // namespace graph3d::bench
