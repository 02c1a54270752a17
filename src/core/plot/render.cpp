#include "render.h"

#include "float_fault.h"
#include "raster.h"

namespace graph3d {
namespace {

// The run without a screen: the texts as given, nothing shown, every curve counted.
class RenderHost final : public PlotHost {
 public:
  RenderHost(const PanelTexts& texts, const RenderOptions& options)
      : texts_(texts), options_(options) {}

  PanelTexts ReadPanelTexts() override { return texts_; }
  void ShowViewWindow() override {}
  void RepaintImage() override {}
  // Only a caller's AfterCurve could look at the image before the run ends.
  bool ShowsEachCurve() const override { return static_cast<bool>(options_.AfterCurve); }
  // The run looks at messages once after each curve it presents; the axes' repaint at its end
  // is no curve.
  bool ProcessMessages() override {
    ++completedCurves_;
    if (!options_.AfterCurve || options_.AfterCurve()) return true;
    stopped_ = true;
    return false;
  }
  // The run reports every error with its place; a bare text is a report with nothing more.
  void ShowError(const std::string& text) override {
    report_ = ErrorReport();
    report_.Text = text;
  }
  void ReportError(const ErrorReport& report) override { report_ = report; }

  int CompletedCurves() const { return completedCurves_; }
  bool Stopped() const { return stopped_; }
  const std::string& Error() const { return report_.Text; }
  const ErrorReport& Report() const { return report_; }

 private:
  const PanelTexts& texts_;
  const RenderOptions& options_;
  int completedCurves_ = 0;
  bool stopped_ = false;
  ErrorReport report_;
};

}  // namespace

RenderOutcome Render(TDraw3D& draw, const PanelTexts& texts, const RenderOptions& options) {
  // As the view window sets up its image.
  SetImageSize(draw, options.Size.Width, options.Size.Height);
  ClearImage(draw, 255, 255, 255);

  RenderOutcome outcome;
  PanelTexts panel = texts;
  RenderHost host(panel, options);
  try {
    if (options.DeriveTopEdge)
      panel.Y2 = SetY2(draw, panel.X1, panel.X2, panel.Y1, options.Size.Width, options.Size.Height);
    PlotBounds bounds;
    Plocha(draw, bounds, host, options.Plot);
  } catch (const FloatFault& fault) {
    outcome.Ending = RenderEnding::kFault;
    outcome.Text = FaultBoxText(fault.what());
  }
  outcome.CompletedCurves = host.CompletedCurves();
  if (outcome.Ending == RenderEnding::kFault) return outcome;
  if (!host.Error().empty()) {
    outcome.Ending = RenderEnding::kError;
    outcome.Text = host.Error();
    outcome.Report = host.Report();
  } else if (host.Stopped()) {
    outcome.Ending = RenderEnding::kStopped;
  }
  return outcome;
}

}  // namespace graph3d
