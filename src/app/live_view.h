// The view turned by hand: a drag turns it, the wheel and "+"/"-" move the eye nearer or
// farther, the arrow keys turn it a step, Home goes back to the last Start, and "Fit to window"
// sets the Scale so the mesh fills the view. Each change writes the panel's fields and asks
// for a frame: one complete render of the panel's texts, shown with one repaint. Frames never
// open a box; one that ends on an error or fault keeps the last good picture and puts its text
// in the window's title.
#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <memory>

#include "draw_state.h"
#include "fit.h"
#include "plot_run.h"
#include "view_turn.h"

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

namespace graph3d {

class ViewWindow;

// What the view needs from the control panel, which owns it.
class ViewPanel {
 public:
  virtual ~ViewPanel() = default;
  // The twelve field texts as they stand.
  virtual PanelTexts CurrentTexts() = 0;
  virtual void WritePerspective(const PerspectiveTexts& texts) = 0;
  // The left, right and bottom edge; the top edge follows by the aspect rule.
  virtual void WriteScale(const ScaleTexts& texts) = 0;
  // A Start run is drawing (or the program is ending): the view must not change under it.
  virtual bool RunInProgress() const = 0;
  virtual void ShowPanel() = 0;
  // The program is ending: the panel keeps the session for "Restore Last Session".
  virtual void KeepSession() = 0;
};

class LiveView final : public QObject {
 public:
  explicit LiveView(ViewWindow& view);
  ~LiveView() override;

  void SetPanel(ViewPanel* panel) { panel_ = panel; }

  // A Start run read these texts: Home brings back their angles and distance, and the run's
  // own boxes replace any frame's message.
  void StartRunRead(const PanelTexts& texts);

  // True when the event was the view's to handle.
  bool MousePress(const QMouseEvent& event);
  bool MouseMove(const QMouseEvent& event);
  bool MouseRelease(const QMouseEvent& event);
  bool Wheel(const QWheelEvent& event);
  bool KeyPress(const QKeyEvent& event);

  // "Fit to window". Faults of the aspect rule reach the caller's handler.
  void Fit();

  // A frame of the texts as they stand, for a change made elsewhere (a parameter).
  void Redraw() { RequestFrame(); }

  // A frame is asked for and not drawn yet; it is drawn at the next turn of the event loop.
  bool FramePending() const { return frameTimer_.isActive(); }

 private:
  void Change(const PerspectiveTexts& texts);
  PerspectiveTexts CurrentPerspective();
  void RequestFrame();
  void DrawFrame();
  void ShowMessage(const QString& text);
  void ClearMessage();

  ViewWindow& view_;
  ViewPanel* panel_ = nullptr;
  // Kept between frames: the image alone is over a megabyte.
  std::unique_ptr<TDraw3D> scratch_;
  QTimer frameTimer_;
  bool dragging_ = false;
  QPoint dragStart_;
  PerspectiveTexts dragFrom_;
  PerspectiveTexts home_;
  bool messageShown_ = false;
  QString plainTitle_;
};

}  // namespace graph3d
