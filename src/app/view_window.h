// The view window: the main window, owner of the whole drawing state, showing its image. Its
// context menu (right click) holds what the program offers beyond the panel: keeping the
// picture, and the view's options; the menu bar of the frame around it shows the same entries.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "draw_state.h"
#include "menu_bar.h"
#include "platform.h"
#include "plot_run.h"
#include "view_size.h"

class QAction;
class QMenu;

namespace graph3d {

class FunctionsWindow;
class LiveView;
class ParametersWindow;
class ViewPanel;

class ViewWindow final : public QWidget {
 public:
  // The parent, when given, is the frame that shows the view: showing and hiding the view act
  // on it.
  explicit ViewWindow(Platform& platform, QWidget* parent = nullptr);
  ~ViewWindow() override;

  void setVisible(bool visible) override;

  TDraw3D& Draw() { return draw_; }
  const TDraw3D& Draw() const { return draw_; }

  // The texts the latest run read: an SVG of the picture on screen renders them again, with
  // the view's options as that run took them, at the image's size.
  void SetLastRunTexts(const PanelTexts& texts) {
    lastRunTexts_ = texts;
    lastRunOptions_ = viewOptions_;
    lastRunSize_ = {draw_.Image.Width(), draw_.Image.Height()};
  }
  // A run or a frame has drawn a picture that a change of the view can draw again.
  bool HasPicture() const { return lastRunTexts_.has_value(); }

  // The image the client area holds: its size in device pixels, so that a line stays one
  // physical pixel wide on a high-density screen.
  ViewSize ClientImageSize() const;

  QMenu& ContextMenu() { return *contextMenu_; }

  // An entry of the context menu, and so of the menu bar, before `before` (null: at the end).
  // Its shortcut works in the view window and in `alsoIn`, when given.
  QAction* InsertMenuEntry(QAction* before, MenuBarPlace place, const QString& text,
                           const QKeySequence& shortcut, std::function<void()> handler,
                           QWidget* alsoIn = nullptr);

  // Options from elsewhere (a plot file, the last session): taken, and shown in the menus. The
  // extra functions are the functions window's to take, with those hidden.
  void ApplyViewOptions(const PlotOptions& options);

  // Turning by hand; the panel that owns the window gives it its fields.
  LiveView& Live() { return *live_; }
  void SetPanel(ViewPanel* panel);

  // Repaints now what was drawn since the last call, and only that. False: nothing was.
  bool PresentChanges();

  // The view's options as every run in this window takes them: "Start", and the pictures
  // rendered again for saving.
  const PlotOptions& ViewOptions() const { return viewOptions_; }
  PlotOptions& ViewOptions() { return viewOptions_; }

  // "Save Picture…": asks for a file, then writes it; a failure shows a box with the reason.
  void SavePicture();
  // "Copy Picture": the image onto the clipboard.
  void CopyPicture();
  // "Function Language…": the account of the language the function is typed in.
  void ShowFunctionLanguage();
  // "Functions…": the window of the functions drawn after the panel's, shown and raised.
  void ShowFunctions();
  FunctionsWindow& Functions() { return *functions_; }
  // "Parameters…": the window of the parameters' sliders, made at the first call.
  ParametersWindow& ShowParameters();
  // The same window, made if need be but not shown.
  ParametersWindow& Parameters();
  // The functions the view draws, as typed; and the panel's texts as they stand now.
  std::vector<std::string> PlottedFunctions();
  PanelTexts CurrentTexts();
  // A function was edited: the parameters window shows the rows of the letters it now uses.
  void FunctionsChanged();
  // PNG holds the image's bytes; a path ending in .svg gets the vector picture. False: why
  // says the system's reason. Neither the image nor the drawing state changes.
  bool SavePictureTo(const QString& path, QString& why) const;

 protected:
  // Shows the image buffer as it is; the run draws into it and asks for a repaint per curve.
  void paintEvent(QPaintEvent* event) override;
  // The image follows the client area: the top edge is derived again and a frame drawn.
  void resizeEvent(QResizeEvent* event) override;
  // Closing the main window ends the program; a plot in progress finishes first, since it
  // only processes messages and does not watch for the end.
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // An entry of the context menu, and so of the menu bar; without a place it stands in the
  // bar's menu of the entry before it.
  template <class Handler>
  QAction* AddMenuAction(const QString& text, const QKeySequence& shortcut, Handler&& handler);
  template <class Handler>
  QAction* AddMenuAction(QMenu& menu, const QString& text, const QKeySequence& shortcut,
                         Handler&& handler);
  template <class Handler>
  QAction* AddMenuAction(MenuBarPlace place, const QString& text, const QKeySequence& shortcut,
                         Handler&& handler);

  Platform& platform_;
  TDraw3D draw_;
  std::optional<PanelTexts> lastRunTexts_;
  PlotOptions viewOptions_;
  PlotOptions lastRunOptions_;
  ViewSize lastRunSize_;
  QMenu* contextMenu_ = nullptr;
  FunctionsWindow* functions_ = nullptr;
  std::unique_ptr<LiveView> live_;
  ViewPanel* panel_ = nullptr;
  ParametersWindow* parameters_ = nullptr;
};

}  // namespace graph3d
