// The control panel: every input of the program, the buttons "Start" and "Exit", and the
// handlers that tie them to the plotting run and the aspect rule. It creates the view window.
#pragma once

#include <QWidget>
#include <array>
#include <memory>
#include <string>
#include <utility>

#include "kept_plots.h"
#include "live_view.h"
#include "platform.h"
#include "plot_file.h"
#include "plot_run.h"
#include "view_frame.h"
#include "view_window.h"

class QLineEdit;
class QMenu;
class QPushButton;

namespace graph3d {

class TControl_Panel final : public QWidget, private PlotHost, private ViewPanel {
 public:
  explicit TControl_Panel(Platform& platform);
  ~TControl_Panel() override;

  ViewWindow& Draw3D() { return *draw3D_; }

  // A "Start" during a run runs a complete run inside the first one's message processing, so
  // every click nests one level deeper on the stack: 6 to 8 KB a level (8 KB from an X11
  // click, 8 KB offscreen with the sanitizers), half of it the compiled function. Past this
  // many runs in progress a "Start" is ignored and the runs already nested carry on: a
  // hundred levels take about a tenth of the default 8 MiB stack, and no hand clicks that far
  // ahead of the drawing.
  static constexpr int kMaxNestedRuns = 100;
  int RunsInProgress() const { return runsInProgress_; }

  // "Open Plot…" on a path: fills the panel and the view's options from the plot file and
  // runs Start; a file that cannot be read shows why in a box and changes nothing.
  void OpenPlotFrom(const QString& path);
  // "Save Plot…" to a path; a failure shows the path and the reason in a box.
  void SavePlotTo(const QString& path);
  // The plot as the panel and the view hold it now.
  PlotSettings CurrentSettings();

 protected:
  // Runs SetY2 when the focus leaves one of the fields it watches; Return or Enter on a
  // focused button presses it.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetDraw3D();
  void Plocha();
  void Exit();
  void SetY2();
  void AddPlotEntries();
  void ShowRecentPlots();
  void ApplySettings(const PlotSettings& settings);
  // The twelve fields with the text of PanelTexts each holds.
  std::array<std::pair<QLineEdit*, std::string PanelTexts::*>, 12> Fields() const;
  void RestoreLastSession();
  template <class Handler>
  void Handle(Handler&& handler);

  // What the plotting run needs from the windows.
  PanelTexts ReadPanelTexts() override;
  void ShowViewWindow() override;
  void RepaintImage() override;
  bool ProcessMessages() override;
  bool ProcessMessagesWhilePreparing() override;
  void ShowError(const std::string& text) override;
  // The box with the English explanation beneath its text; afterwards the function field has
  // the focus, the failing characters selected.
  void ReportError(const ErrorReport& report) override;

  // What the view window needs from the panel.
  PanelTexts CurrentTexts() override;
  void WritePerspective(const PerspectiveTexts& texts) override;
  void WriteScale(const ScaleTexts& texts) override;
  void DeriveTopEdge() override { SetY2(); }
  bool RunInProgress() const override;
  void ShowPanel() override;
  void KeepSession() override;

  Platform& platform_;
  // The view's frame (its menu bar) owns the view.
  std::unique_ptr<ViewFrame> frame_;
  ViewWindow* draw3D_ = nullptr;
  PlotBounds bounds_;
  // Set by "Exit": the program is ending, a running plot must stop and nothing more runs.
  bool ending_ = false;
  int runsInProgress_ = 0;
  KeptPlots kept_;
  // What a plot file holds beyond the panel and the view's options, kept from the last one
  // opened so that saving gives it back.
  PlotSettings plotBeyondView_;
  QMenu* recentPlots_ = nullptr;
  class RecentFunctions* recentFunctions_ = nullptr;

  QPushButton* Start_Button = nullptr;
  QPushButton* Exit_Button = nullptr;
  QLineEdit* EditX1 = nullptr;
  QLineEdit* EditX2 = nullptr;
  QLineEdit* EditY1 = nullptr;
  QLineEdit* EditY2 = nullptr;
  QLineEdit* EditBoundX1 = nullptr;
  QLineEdit* EditBoundX2 = nullptr;
  QLineEdit* EditBoundY1 = nullptr;
  QLineEdit* EditBoundY2 = nullptr;
  QLineEdit* EditRov = nullptr;
  QLineEdit* EditAlfa = nullptr;
  QLineEdit* EditBeta = nullptr;
  QLineEdit* EditD = nullptr;
};

}  // namespace graph3d
