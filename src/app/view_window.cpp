#include "view_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <memory>

#include "error_report.h"
#include "picture_files.h"
#include "render.h"

namespace graph3d {
namespace {

// The image as Qt sees it, sharing the buffer: Format_BGR888 has its byte order and row
// padding, so there is no conversion and no copy.
QImage ImageView(const ImageBuffer& image) {
  return QImage(image.Bits(), image.Width(), image.Height(), image.BytesPerLine(),
                QImage::Format_BGR888);
}

}  // namespace

ViewWindow::ViewWindow(Platform& platform) : platform_(platform) {
  // Beyond the image (a window enlarged by the user) the form's white shows.
  QPalette background = palette();
  background.setColor(QPalette::Window, Qt::white);
  setPalette(background);
  setAutoFillBackground(true);

  contextMenu_ = new QMenu(this);
  AddMenuAction(QStringLiteral("Save Picture…"), QKeySequence::Save, [this] { SavePicture(); });
  AddMenuAction(QStringLiteral("Copy Picture"), QKeySequence::Copy, [this] { CopyPicture(); });
  // Takes effect with the next run.
  QAction* axes = AddMenuAction(QStringLiteral("Axes"), QKeySequence(Qt::Key_A), [] {});
  axes->setObjectName(QStringLiteral("AxesAction"));
  axes->setCheckable(true);
  connect(axes, &QAction::toggled, this, [this](bool on) { viewOptions_.Axes = on; });
  contextMenu_->addSeparator();
  AddMenuAction(QStringLiteral("Function Language…"), QKeySequence::HelpContents,
                [this] { ShowFunctionLanguage(); });
}

template <class Handler>
QAction* ViewWindow::AddMenuAction(const QString& text, const QKeySequence& shortcut,
                                   Handler&& handler) {
  QAction* action = contextMenu_->addAction(text);
  action->setShortcut(shortcut);
  // Added to the window as well, so that the shortcut works without the menu.
  addAction(action);
  connect(action, &QAction::triggered, this, [this, handler] { RunHandler(platform_, handler); });
  return action;
}

void ViewWindow::paintEvent(QPaintEvent*) {
  if (draw_.Image.Width() <= 0 || draw_.Image.Height() <= 0) return;
  QPainter painter(this);
  painter.drawImage(0, 0, ImageView(draw_.Image));
}

void ViewWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  platform_.EndProgram();
}

void ViewWindow::contextMenuEvent(QContextMenuEvent* event) {
  contextMenu_->exec(event->globalPos());
}

void ViewWindow::SavePicture() {
  const QString path = platform_.ChooseSavePath(this);
  if (path.isEmpty()) return;
  QString why;
  if (!SavePictureTo(path, why))
    platform_.ShowWarningBox(this, QStringLiteral("Save Picture"),
                             QStringLiteral("Cannot save the picture to '%1': %2").arg(path, why));
}

void ViewWindow::ShowFunctionLanguage() {
  platform_.ShowTextBox(this, QStringLiteral("Function Language"),
                        QString::fromUtf8(FunctionLanguageAccount()));
}

void ViewWindow::CopyPicture() {
  // The clipboard keeps a copy of its own; the buffer goes on changing with the next run.
  QApplication::clipboard()->setImage(ImageView(draw_.Image).copy());
}

bool ViewWindow::SavePictureTo(const QString& path, QString& why) const {
  const std::string file = QFile::encodeName(path).toStdString();
  std::string reason;
  bool written;
  if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
    // The segments are not kept: the latest run's texts, rendered again, give the same ones.
    VectorPicture vector;
    if (lastRunTexts_) {
      VectorRecorder recorder(vector);
      RenderOptions options;
      options.Plot = viewOptions_;
      options.Plot.Drawer = &recorder;
      auto scratch = std::make_unique<TDraw3D>();
      Render(*scratch, *lastRunTexts_, options);
    }
    written = WriteTextFile(SvgText(vector), file, reason);
  } else {
    written = WritePng(draw_.Image, file, reason);
  }
  why = QString::fromLocal8Bit(reason.c_str());
  return written;
}

}  // namespace graph3d
