// The view window: the main window, owner of the whole drawing state, showing its image.
#pragma once

#include <QWidget>

#include "draw_state.h"
#include "platform.h"

namespace graph3d {

class ViewWindow final : public QWidget {
 public:
  explicit ViewWindow(Platform& platform);

  TDraw3D& Draw() { return draw_; }
  const TDraw3D& Draw() const { return draw_; }

 protected:
  // Shows the image buffer as it is; the run draws into it and asks for a repaint per curve.
  void paintEvent(QPaintEvent* event) override;
  // Closing the main window ends the program; a plot in progress finishes first, since it
  // only processes messages and does not watch for the end.
  void closeEvent(QCloseEvent* event) override;

 private:
  Platform& platform_;
  TDraw3D draw_;
};

}  // namespace graph3d
