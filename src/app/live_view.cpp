/*
 * Turns mouse, wheel and key input into new texts in the panel's fields and draws them as frames.
 * The input handlers work out new angles and distance and pass them to Change, which writes them
 * to the panel and asks for a frame. The timer then runs DrawFrame, which reads the panel again,
 * so several changes share one render. While a Start run draws, input meant for the view is taken
 * but changes nothing. A failed frame leaves the last picture in place and puts its text in the
 * window's title.
 */
#include "live_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <exception>
#include <utility>

#include "render.h"
#include "view_window.h"

namespace graph3d {
namespace {

// A notch of an ordinary wheel, in eighths of a degree.
constexpr double kWheelNotch = 120.0;

// An arrow key turns as far as a drag of this many pixels.
constexpr double kKeyStepPixels = kKeyStepDegrees / kDegreesPerPixel;

// Compares texts, not numbers, so 30 and 30.0 count as different.
bool SamePerspective(const PerspectiveTexts& a, const PerspectiveTexts& b) {
  return a.Alfa == b.Alfa && a.Beta == b.Beta && a.D == b.D;
}

}  // namespace

LiveView::LiveView(ViewWindow& view) : view_(view) {
  const PanelTexts defaults;
  home_ = {defaults.Alfa, defaults.Beta, defaults.D};
  // Zero interval: the frame waits for the events already queued, so a fast drag draws its
  // latest position once instead of every position it passed.
  frameTimer_.setSingleShot(true);
  frameTimer_.setInterval(0);
  connect(&frameTimer_, &QTimer::timeout, this, [this] { DrawFrame(); });
}

LiveView::~LiveView() = default;

void LiveView::StartRunRead(const PanelTexts& texts) {
  home_ = {texts.Alfa, texts.Beta, texts.D};
  ClearMessage();
}

// Needs a panel: callers check panel_ first or rely on dragging_, which is set only when there is
// one.
PerspectiveTexts LiveView::CurrentPerspective() {
  const PanelTexts texts = panel_->CurrentTexts();
  return {texts.Alfa, texts.Beta, texts.D};
}

bool LiveView::MousePress(const QMouseEvent& event) {
  if (event.button() != Qt::LeftButton) return false;
  if (panel_ == nullptr || panel_->RunInProgress()) return true;
  dragging_ = true;
  dragStart_ = event.position().toPoint();
  dragFrom_ = CurrentPerspective();
  return true;
}

bool LiveView::MouseMove(const QMouseEvent& event) {
  if (!dragging_) return false;
  // The button was let go without a release reaching the view, so the drag ends here.
  if (!(event.buttons() & Qt::LeftButton)) {
    dragging_ = false;
    return true;
  }
  if (panel_->RunInProgress()) return true;
  // Measured from the press and applied to the texts of the press, so each move replaces the one
  // before instead of adding to it.
  const QPoint moved = event.position().toPoint() - dragStart_;
  try {
    Change(Turned(dragFrom_, moved.x(), moved.y()));
  } catch (const std::exception& fault) {
    ShowMessage(QString::fromStdString(fault.what()));  // a field too large to read
  }
  return true;
}

bool LiveView::MouseRelease(const QMouseEvent& event) {
  if (event.button() != Qt::LeftButton || !dragging_) return false;
  dragging_ = false;
  return true;
}

bool LiveView::Wheel(const QWheelEvent& event) {
  if (panel_ == nullptr || panel_->RunInProgress()) return true;
  // A full notch of 120 counts as 1, a fine step of 60 as 0.5. Purely sideways scrolling is not
  // taken.
  const int delta = event.angleDelta().y();
  if (delta == 0) return false;
  try {
    Change(Zoomed(CurrentPerspective(), delta / kWheelNotch));
  } catch (const std::exception& fault) {
    ShowMessage(QString::fromStdString(fault.what()));
  }
  return true;
}

// The key is sorted out before the panel is looked at, so keys the view does not use are passed on
// even during a run.
bool LiveView::KeyPress(const QKeyEvent& event) {
  double right = 0.0;
  double down = 0.0;
  double notches = 0.0;
  bool home = false;
  switch (event.key()) {
    case Qt::Key_Left:
      right = -kKeyStepPixels;
      break;
    case Qt::Key_Right:
      right = kKeyStepPixels;
      break;
    case Qt::Key_Up:
      down = -kKeyStepPixels;
      break;
    case Qt::Key_Down:
      down = kKeyStepPixels;
      break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:  // "+" without the shift key
      notches = 1.0;
      break;
    case Qt::Key_Minus:
      notches = -1.0;
      break;
    case Qt::Key_Home:
      home = true;
      break;
    default:
      return false;
  }
  if (panel_ == nullptr || panel_->RunInProgress()) return true;
  try {
    if (home)
      Change(home_);
    else if (notches != 0.0)
      Change(Zoomed(CurrentPerspective(), notches));
    else
      Change(Turned(CurrentPerspective(), right, down));
  } catch (const std::exception& fault) {
    ShowMessage(QString::fromStdString(fault.what()));
  }
  return true;
}

void LiveView::Fit() {
  if (panel_ == nullptr || panel_->RunInProgress()) return;
  // Without a box, or without a Scale that fits it, the fields stay as they are and no frame is
  // drawn.
  const std::optional<PlaneBox> box = ProjectedBox(panel_->CurrentTexts(), view_.ViewOptions());
  if (!box) return;
  const std::optional<ScaleTexts> texts =
      FitBox(*box, view_.width(), view_.height(), FitRoomAtRight(view_.ViewOptions()));
  if (!texts) return;
  panel_->WriteScale(*texts);
  RequestFrame();
}

void LiveView::Change(const PerspectiveTexts& texts) {
  if (SamePerspective(texts, CurrentPerspective())) return;
  panel_->WritePerspective(texts);
  RequestFrame();
}

// One waiting frame is enough, since DrawFrame reads the texts only when it runs.
void LiveView::RequestFrame() {
  if (!frameTimer_.isActive()) frameTimer_.start();
}

void LiveView::DrawFrame() {
  // A Start begun since the request draws these texts itself.
  if (panel_ == nullptr || panel_->RunInProgress()) return;
  const PanelTexts texts = panel_->CurrentTexts();
  RenderOptions options;
  options.Plot = view_.ViewOptions();
  if (!scratch_) scratch_ = std::make_unique<TDraw3D>();
  RenderOutcome outcome;
  // Rendering goes into scratch_, so a fault or an error halfway leaves the picture on screen
  // whole.
  try {
    outcome = Render(*scratch_, texts, options);
  } catch (const std::exception& failure) {
    ShowMessage(QString::fromStdString(failure.what()));
    return;
  }
  if (outcome.Ending != RenderEnding::kDrawn) {
    ShowMessage(QString::fromStdString(outcome.Text));
    return;
  }
  // The finished picture takes the screen's place; the old buffer is drawn over next time.
  std::swap(view_.Draw().Image, scratch_->Image);
  // Recorded only after success, so these texts stay the ones the picture shows.
  view_.SetLastRunTexts(texts);
  ClearMessage();
  view_.PresentChanges();
}

// The plain title is saved for the first message only, so a second one replaces it: "View — a"
// becomes "View — b", not "View — a — b".
void LiveView::ShowMessage(const QString& text) {
  if (!messageShown_) plainTitle_ = view_.windowTitle();
  messageShown_ = true;
  view_.setWindowTitle(plainTitle_ + QStringLiteral(" \u2014 ") + text);
}

void LiveView::ClearMessage() {
  if (!messageShown_) return;
  messageShown_ = false;
  view_.setWindowTitle(plainTitle_);
}

}  // namespace graph3d
