// The view turned by hand: a drag turns it, the wheel and "+"/"-" move the eye nearer or
// farther (in parallel projection they zoom the Scale about its centre), the arrow keys turn it
// a step, the presets look from the front, the side or the top, Home goes back to the last
// Start, and "Fit to window" sets the Scale so the mesh fills the view. A resized window gets
// the top edge for its new proportions. Each change writes the panel's fields and asks for a
// frame: one complete render of the panel's texts at the client area's size, shown with one
// repaint. Frames never open a box; one that ends on an error or fault keeps the last good
// picture and puts its text in the window's title.
#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>

#include "draw_state.h"
#include "fit.h"
#include "plot_run.h"
#include "view_size.h"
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
  // The aspect rule for the view's client area as it is now. Its faults reach the caller.
  virtual void DeriveTopEdge() = 0;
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

  // The view from the front, the side or the top, the distance kept; or the angles and distance
  // of the last Start (Home).
  void ShowPreset(ViewPreset preset);
  void ShowLastStart();

  // The window's client area changed size. While a Start run draws, only the top edge follows;
  // the image follows when the outermost run has ended (StartRunEnded).
  void ClientResized();
  void StartRunEnded();

  // A view option changed: the picture on screen, if any, is drawn again with it.
  void ViewOptionsChanged();

  // The window's title without a frame's message, which is kept behind it.
  void SetPlainTitle(const QString& title);
  // A frame of the texts as they stand, for a change made elsewhere (a parameter).
  void Redraw() { RequestFrame(); }

  // A frame is asked for and not drawn yet; it is drawn at the next turn of the event loop.
  bool FramePending() const { return frameTimer_.isActive(); }

 private:
  void Change(const PerspectiveTexts& texts);
  // The wheel or "+"/"-": the eye nearer, or in parallel projection the Scale narrower.
  void Zoom(double notches);
  // The image to the client area's size: a frame, or a white image when nothing was drawn.
  void FollowClientSize();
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
  // The client area's size when the top edge was last derived for it.
  std::optional<ViewSize> clientSize_;
  bool resizedDuringRun_ = false;
  bool messageShown_ = false;
  QString message_;
  QString plainTitle_;
};

}  // namespace graph3d
