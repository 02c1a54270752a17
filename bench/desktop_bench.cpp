// Time to picture on the desktop: from a click on "Start" to the run's last repaint, with the
// 80 repaints and the message processing between curves, under the offscreen platform. Its peer
// is the same run without any window.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "bench_support.h"
#include "control_panel.h"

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
  void ShowWarningBox(QWidget*, const QString&, const QString& text) override {
    boxes.push_back(text.toStdString());
  }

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

void BM_DesktopStartToPicture(benchmark::State& state) {
  QuietPlatform platform;
  TControl_Panel panel(platform);
  QWidget& view = panel.Draw3D();
  if (!QTest::qWaitForWindowExposed(&view) || !QTest::qWaitForWindowExposed(&panel)) {
    state.SkipWithError("the windows were not shown");
    return;
  }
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
  if (!platform.boxes.empty()) {
    state.SkipWithError(platform.boxes.front().c_str());
  } else if (paints.count != kRepaintsPerRun * runs) {
    state.SkipWithError("the run did not repaint once per curve");
  }
}

// The peer, measured beside it in the same process.
void BM_DesktopPeerHeadless(benchmark::State& state) {
  RenderRepeatedly(state);
}

}  // namespace

// Wall-clock time: Qt paints partly on threads of its own, and the user waits for all of them.
BENCHMARK(BM_DesktopStartToPicture)
    ->Name("desktop/start_to_picture")
    ->UseRealTime()
    ->Apply(WithMinimum);
BENCHMARK(BM_DesktopPeerHeadless)->Name("desktop/headless")->UseRealTime()->Apply(WithMinimum);

}  // namespace graph3d::bench
