// The view window as the desktop shows it: a menu bar above the view, outside its 750 x 500,
// so the image and its coordinates stay as they were. The frame follows the view: showing,
// hiding, closing and resizing the view act on the frame, and the view's title is the frame's.
#pragma once

#include <QWidget>

#include "platform.h"

class QMenuBar;

namespace graph3d {

class ViewWindow;

class ViewFrame final : public QWidget {
 public:
  explicit ViewFrame(Platform& platform);
  ~ViewFrame() override;

  ViewWindow& View() { return *view_; }
  QMenuBar& MenuBar() { return *menuBar_; }

  // The frame sized so that the view gets exactly this size.
  void ResizeView(int width, int height);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // The frame's close button closes the view, which ends the program.
  void closeEvent(QCloseEvent* event) override;

 private:
  int MenuBarHeight() const;

  QMenuBar* menuBar_ = nullptr;
  ViewWindow* view_ = nullptr;
};

}  // namespace graph3d
