#include "view_frame.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QResizeEvent>

#include "menu_bar.h"
#include "view_window.h"

namespace graph3d {

ViewFrame::ViewFrame(Platform& platform) {
  setObjectName(QStringLiteral("Draw3DFrame"));
  QPalette background = palette();
  background.setColor(QPalette::Window, Qt::white);
  setPalette(background);
  setAutoFillBackground(true);

  menuBar_ = new QMenuBar(this);
  menuBar_->setObjectName(QStringLiteral("MenuBar"));
  view_ = new ViewWindow(platform, this);
  // Shown with the frame; its own show and hide act on the frame.
  view_->QWidget::setVisible(true);
  MirrorInMenuBar(view_->ContextMenu(), *menuBar_);
  // The arrow keys and "+"/"-" reach the view with the window active.
  setFocusProxy(view_);
  view_->setFocusPolicy(Qt::StrongFocus);

  setWindowTitle(view_->windowTitle());
  connect(view_, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
  view_->installEventFilter(this);
}

ViewFrame::~ViewFrame() = default;

int ViewFrame::MenuBarHeight() const {
  return menuBar_->sizeHint().height();
}

void ViewFrame::ResizeView(int width, int height) {
  resize(width, height + MenuBarHeight());
  view_->setGeometry(0, MenuBarHeight(), width, height);
}

bool ViewFrame::eventFilter(QObject* watched, QEvent* event) {
  // The view resized by itself (a test, a program): the frame follows.
  if (watched == view_ && event->type() == QEvent::Resize) {
    const QSize wanted(view_->width(), view_->height() + MenuBarHeight());
    if (size() != wanted) resize(wanted);
  }
  return QWidget::eventFilter(watched, event);
}

void ViewFrame::resizeEvent(QResizeEvent* event) {
  const int bar = MenuBarHeight();
  menuBar_->setGeometry(0, 0, width(), bar);
  view_->setGeometry(0, bar, width(), std::max(0, height() - bar));
  QWidget::resizeEvent(event);
}

void ViewFrame::closeEvent(QCloseEvent* event) {
  event->setAccepted(view_->close());
}

}  // namespace graph3d
