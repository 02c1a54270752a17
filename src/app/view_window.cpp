#include "view_window.h"

#include <QCloseEvent>
#include <QImage>
#include <QPainter>

namespace graph3d {

ViewWindow::ViewWindow(Platform& platform) : platform_(platform) {
  // Beyond the image (a window enlarged by the user) the form's white shows.
  QPalette background = palette();
  background.setColor(QPalette::Window, Qt::white);
  setPalette(background);
  setAutoFillBackground(true);
}

void ViewWindow::paintEvent(QPaintEvent*) {
  const ImageBuffer& image = draw_.Image;
  if (image.Width() <= 0 || image.Height() <= 0) return;
  // Format_BGR888 has the buffer's byte order and row padding: no conversion, no copy.
  const QImage shown(image.Bits(), image.Width(), image.Height(), image.BytesPerLine(),
                     QImage::Format_BGR888);
  QPainter painter(this);
  painter.drawImage(0, 0, shown);
}

void ViewWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  platform_.EndProgram();
}

}  // namespace graph3d
