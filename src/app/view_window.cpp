/*
 * Builds the main plotting window: it shows the image buffer held in `draw_`, offers the menu
 * entries, and writes the picture out as PNG or SVG. Drawing marks boxes in the buffer;
 * PresentChanges takes those boxes and repaints them at once, and paintEvent copies just the
 * requested parts to the screen. The buffer counts device pixels while Qt counts logical ones, so
 * both ways cross through the two rectangle helpers. Menu entries change `viewOptions_`, the one
 * set of options the window shares with its runs, and mouse, wheel and key events go to `live_`
 * first. The panel arrives after construction through SetPanel, so code that uses it copes with a
 * null pointer.
 */
#include "view_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QResizeEvent>
#include <QWheelEvent>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "error_report.h"
#include "functions_window.h"
#include "live_view.h"
#include "parameters_window.h"
#include "render.h"
#include "shape_menu.h"
#include "svg_picture.h"

namespace graph3d {
namespace {

// The image as Qt sees it, sharing the buffer: Format_BGR888 has its byte order and row
// padding, so there is no conversion and no copy.
QImage ImageView(const ImageBuffer& image) {
  // The QImage does not own the bytes, so it must not outlive the buffer or a Resize of it.
  return QImage(image.Bits(), image.Width(), image.Height(), image.BytesPerLine(),
                QImage::Format_BGR888);
}

// The pixels of a box of the image in the window's own coordinates, which Qt scales by the
// device pixel ratio; rounded outward, so that every pixel of the box is covered.
QRect LogicalRect(const QRect& device, qreal ratio) {
  if (ratio == 1.0) return device;
  const int left = static_cast<int>(std::floor(device.left() / ratio));
  const int top = static_cast<int>(std::floor(device.top() / ratio));
  // QRect::right() is the last pixel inside, hence the + 1 to get the outer edge. At ratio 1.5 a
  // box of device pixels 1 to 3 gives left floor(0.67) = 0 and right ceil(2.67) = 3, so logical
  // pixels 0 to 2.
  const int right = static_cast<int>(std::ceil((device.right() + 1) / ratio));
  const int bottom = static_cast<int>(std::ceil((device.bottom() + 1) / ratio));
  return QRect(left, top, right - left, bottom - top);
}

// The opposite direction, also rounded outward, so a box taken there and back may grow but never
// shrinks. The result can reach past the image; the caller must cut it.
QRect DeviceRect(const QRect& logical, qreal ratio) {
  if (ratio == 1.0) return logical;
  const int left = static_cast<int>(std::floor(logical.left() * ratio));
  const int top = static_cast<int>(std::floor(logical.top() * ratio));
  const int right = static_cast<int>(std::ceil((logical.right() + 1) * ratio));
  const int bottom = static_cast<int>(std::ceil((logical.bottom() + 1) * ratio));
  return QRect(left, top, right - left, bottom - top);
}

}  // namespace

// `live_` is built in the initializer list, before the menu exists and before `panel_` and
// `parameters_` are initialized, so its constructor must not use them through this window.
ViewWindow::ViewWindow(Platform& platform, QWidget* parent)
    : QWidget(parent), platform_(platform), live_(std::make_unique<LiveView>(*this)) {
  // Beyond the image (a window enlarged by the user) the form's white shows. The paint
  // covers every pixel itself, so Qt need not fill the background first.
  QPalette background = palette();
  background.setColor(QPalette::Window, Qt::white);
  setPalette(background);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(kSmallestViewSide, kSmallestViewSide);

  contextMenu_ = new QMenu(this);
  AddMenuAction(MenuBarPlace::File, QStringLiteral("Save Picture…"), QKeySequence::Save,
                [this] { SavePicture(); });
  // Entries given no place join the bar's menu of the entry before them, so their order here
  // matters: this one lands under File because it follows "Save Picture…".
  AddMenuAction(QStringLiteral("Copy Picture"), QKeySequence::Copy, [this] { CopyPicture(); });
  // Takes effect with the next run.
  QAction* axes =
      AddMenuAction(MenuBarPlace::View, QStringLiteral("Axes"), QKeySequence(Qt::Key_A), [] {});
  // ApplyViewOptions finds the entry by this name; the two strings must stay equal, or the check
  // mark silently stops following loaded options.
  axes->setObjectName(QStringLiteral("AxesAction"));
  axes->setCheckable(true);
  // The work hangs on toggled and the triggered handler stays empty, because setChecked emits
  // toggled but not triggered. Options applied from code therefore take the same path as a click.
  connect(axes, &QAction::toggled, this, [this](bool on) { viewOptions_.Axes = on; });
  AddShapeOptions(*contextMenu_, *this, viewOptions_);
  functions_ = new FunctionsWindow(viewOptions_, this);
  AddMenuAction(QStringLiteral("Functions…"), QKeySequence(), [this] {
    ShowFunctions();
  })->setObjectName(QStringLiteral("FunctionsAction"));
  QAction* parallel =
      AddMenuAction(QStringLiteral("Parallel Projection"), QKeySequence(Qt::Key_P), [] {});
  parallel->setObjectName(QStringLiteral("ParallelProjection"));
  parallel->setCheckable(true);
  // The option is stored before `live_` is told of the change, so that it finds the new projection
  // in place.
  connect(parallel, &QAction::toggled, this, [this](bool on) {
    viewOptions_.Projection = on ? ProjectionKind::kParallel : ProjectionKind::kCentral;
    live_->SetPlainTitle(on ? QStringLiteral("Parallel Projection of z=f(x,y)")
                            : QStringLiteral("Central Projection of z=f(x,y)"));
    live_->ViewOptionsChanged();
  });
  contextMenu_->addSeparator();
  AddMenuAction(QStringLiteral("Fit to Window"), QKeySequence(Qt::Key_F), [this] { live_->Fit(); });
  QMenu* presets = contextMenu_->addMenu(QStringLiteral("Viewpoint"));
  presets->setObjectName(QStringLiteral("Viewpoint"));
  const struct {
    const char* text;
    Qt::Key key;
    ViewPreset preset;
  } kPresets[] = {{"Front", Qt::Key_1, ViewPreset::kFront},
                  {"Side", Qt::Key_2, ViewPreset::kSide},
                  {"Top", Qt::Key_3, ViewPreset::kTop}};
  // The preset is copied into the lambda, since `kPresets` is gone by the time an action fires.
  for (const auto& entry : kPresets)
    AddMenuAction(*presets, QString::fromUtf8(entry.text), QKeySequence(entry.key),
                  [this, preset = entry.preset] { live_->ShowPreset(preset); });
  AddMenuAction(*presets, QStringLiteral("As at the Last Start"), QKeySequence(Qt::Key_Home),
                [this] { live_->ShowLastStart(); });
  AddMenuAction(QStringLiteral("Parameters…"), QKeySequence(Qt::CTRL | Qt::Key_P), [this] {
    ShowParameters();
  })->setObjectName(QStringLiteral("ParametersAction"));
  // `panel_` is read when the entry is chosen, not now, when it is still null.
  AddMenuAction(QStringLiteral("Show Control Panel"), QKeySequence(), [this] {
    if (panel_ != nullptr) panel_->ShowPanel();
  });
  contextMenu_->addSeparator();
  AddMenuAction(MenuBarPlace::Help, QStringLiteral("Function Language…"),
                QKeySequence::HelpContents, [this] { ShowFunctionLanguage(); });
}

// Defined here, where LiveView is a complete type, as unique_ptr needs for deleting it; the header
// only declares the class.
ViewWindow::~ViewWindow() = default;

QAction* ViewWindow::InsertMenuEntry(QAction* before, MenuBarPlace place, const QString& text,
                                     const QKeySequence& shortcut, std::function<void()> handler,
                                     QWidget* alsoIn) {
  // Neither insertAction nor addAction takes ownership, so the menu is made the parent and deletes
  // the action.
  auto* action = new QAction(text, contextMenu_);
  action->setShortcut(shortcut);
  SetMenuBarPlace(*action, place);
  contextMenu_->insertAction(before, action);
  addAction(action);
  if (alsoIn != nullptr) alsoIn->addAction(action);
  connect(action, &QAction::triggered, this,
          [this, handler = std::move(handler)] { RunHandler(platform_, handler); });
  return action;
}

// Fields are copied one by one so that the extra functions keep their present value. The
// projection comes last: checking its entry can notify `live_`, which should then find the other
// options already taken.
void ViewWindow::ApplyViewOptions(const PlotOptions& options) {
  viewOptions_.MeshDivisions = options.MeshDivisions;
  viewOptions_.HiddenLines = options.HiddenLines;
  viewOptions_.Axes = options.Axes;
  viewOptions_.Style = options.Style;
  viewOptions_.Colours = options.Colours;
  viewOptions_.Shade = options.Shade;
  if (auto* axes = contextMenu_->findChild<QAction*>(QStringLiteral("AxesAction")))
    axes->setChecked(options.Axes);
  ShowShapeOptions(*contextMenu_, viewOptions_);
  // Through the entry, so that the title follows.
  if (auto* parallel = contextMenu_->findChild<QAction*>(QStringLiteral("ParallelProjection")))
    parallel->setChecked(options.Projection == ProjectionKind::kParallel);
  // Set directly as well, because setChecked emits nothing when the entry already has the wanted
  // state.
  viewOptions_.Projection = options.Projection;
}

// show() and hide() both go through this virtual, so they reach the frame too.
void ViewWindow::setVisible(bool visible) {
  if (isWindow())
    QWidget::setVisible(visible);
  else
    window()->setVisible(visible);
}

// Both keep a plain pointer to the panel; this window never deletes it.
void ViewWindow::SetPanel(ViewPanel* panel) {
  panel_ = panel;
  live_->SetPanel(panel);
}

ViewSize ViewWindow::ClientImageSize() const {
  const qreal ratio = devicePixelRatioF();
  return ClampedViewSize(static_cast<int>(std::lround(width() * ratio)),
                         static_cast<int>(std::lround(height() * ratio)));
}

// Taking the boxes empties the list, so a second call with nothing drawn in between returns false.
// Joining them in one region gives a single repaint, with overlaps painted once.
bool ViewWindow::PresentChanges() {
  const std::vector<PixelRect> changed = draw_.Image.TakeChanged();
  if (changed.empty()) return false;
  const qreal ratio = devicePixelRatioF();
  QRegion region;
  for (const PixelRect& part : changed)
    region += LogicalRect(QRect(part.Left, part.Top, part.Width, part.Height), ratio);
  repaint(region);
  return true;
}

// The templates are defined in this file and can only be instantiated here; InsertMenuEntry, with
// its std::function, serves callers elsewhere.
template <class Handler>
QAction* ViewWindow::AddMenuAction(const QString& text, const QKeySequence& shortcut,
                                   Handler&& handler) {
  return AddMenuAction(*contextMenu_, text, shortcut, std::forward<Handler>(handler));
}

template <class Handler>
QAction* ViewWindow::AddMenuAction(QMenu& menu, const QString& text, const QKeySequence& shortcut,
                                   Handler&& handler) {
  QAction* action = menu.addAction(text);
  action->setShortcut(shortcut);
  // Added to the window as well, so that the shortcut works without the menu.
  addAction(action);
  // The connection holds its own copy of the handler, so the caller's may go out of scope.
  connect(action, &QAction::triggered, this, [this, handler] { RunHandler(platform_, handler); });
  return action;
}

template <class Handler>
QAction* ViewWindow::AddMenuAction(MenuBarPlace place, const QString& text,
                                   const QKeySequence& shortcut, Handler&& handler) {
  QAction* action = AddMenuAction(text, shortcut, std::forward<Handler>(handler));
  SetMenuBarPlace(*action, place);
  return action;
}

void ViewWindow::paintEvent(QPaintEvent* event) {
  // Only the parts asked for: after each curve, the boxes round its segments. Each is given
  // to Qt as an image of its own, since Qt converts what it is given to the screen's format.
  const ImageBuffer& image = draw_.Image;
  const qreal ratio = devicePixelRatioF();
  const QRect whole(0, 0, image.Width(), image.Height());
  QPainter painter(this);
  // Beyond the image: a frame that failed after a resize keeps its smaller picture.
  for (const QRect& beyond : event->region() - LogicalRect(whole, ratio))
    painter.fillRect(beyond, Qt::white);
  for (const QRect& asked : event->region()) {
    // The cut keeps reads inside the buffer. A window 501 wide at ratio 1.25 has an image of 626
    // pixels (626.25 rounded), yet its full width comes back as ceil(626.25) = 627.
    const QRect area = DeviceRect(asked, ratio) & whole;
    if (area.isEmpty()) continue;
    // Points into the buffer at the area's first pixel, three bytes per pixel, and keeps the full
    // row length as stride so that each next row starts at the same column.
    QImage part(image.ScanLine(area.top()) + 3 * area.left(), area.width(), area.height(),
                image.BytesPerLine(), QImage::Format_BGR888);
    // With the ratio set, one image pixel covers one device pixel; otherwise Qt would enlarge the
    // part.
    part.setDevicePixelRatio(ratio);
    // The position is fractional because a device pixel can begin between logical ones: pixel 1 at
    // ratio 1.5 lies at 0.67.
    painter.drawImage(QPointF(area.left() / ratio, area.top() / ratio), part);
  }
}

void ViewWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  live_->ClientResized();
}

void ViewWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  // The session is kept before the program is told to end.
  if (panel_ != nullptr) panel_->KeepSession();
  platform_.EndProgram();
}

void ViewWindow::contextMenuEvent(QContextMenuEvent* event) {
  contextMenu_->exec(event->globalPos());
}

// In this and the following handlers, false from `live_` means the event was not used, and it goes
// on to Qt's default handling.
void ViewWindow::mousePressEvent(QMouseEvent* event) {
  if (!live_->MousePress(*event)) QWidget::mousePressEvent(event);
}

void ViewWindow::mouseMoveEvent(QMouseEvent* event) {
  if (!live_->MouseMove(*event)) QWidget::mouseMoveEvent(event);
}

void ViewWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (!live_->MouseRelease(*event)) QWidget::mouseReleaseEvent(event);
}

void ViewWindow::wheelEvent(QWheelEvent* event) {
  if (!live_->Wheel(*event)) QWidget::wheelEvent(event);
}

void ViewWindow::keyPressEvent(QKeyEvent* event) {
  if (!live_->KeyPress(*event)) QWidget::keyPressEvent(event);
}

void ViewWindow::SavePicture() {
  const QString path = platform_.ChooseSavePath(this);
  if (path.isEmpty()) return;
  QString why;
  // The two-argument arg() fills both places in one pass, so a "%2" within the path is left as it
  // is.
  if (!SavePictureTo(path, why))
    platform_.ShowWarningBox(this, QStringLiteral("Save Picture"),
                             QStringLiteral("Cannot save the picture to '%1': %2").arg(path, why));
}

void ViewWindow::ShowFunctionLanguage() {
  platform_.ShowTextBox(this, QStringLiteral("Function Language"),
                        QString::fromUtf8(FunctionLanguageAccount()));
}

// show() alone would not bring forward a window that is already open behind another.
void ViewWindow::ShowFunctions() {
  functions_->show();
  functions_->raise();
  functions_->activateWindow();
}

// Once made, the window stays, so later calls return the same one.
ParametersWindow& ViewWindow::Parameters() {
  if (parameters_ == nullptr) parameters_ = new ParametersWindow(*this, platform_);
  return *parameters_;
}

ParametersWindow& ViewWindow::ShowParameters() {
  Parameters();
  parameters_->show();
  parameters_->raise();
  parameters_->activateWindow();
  return *parameters_;
}

// The panel's function comes first, then the extra ones in their order; without a panel the list
// is empty even if there are extra functions.
std::vector<std::string> ViewWindow::PlottedFunctions() {
  if (panel_ == nullptr) return {};
  std::vector<std::string> functions = {panel_->CurrentTexts().Rov};
  functions.insert(functions.end(), viewOptions_.ExtraFunctions.begin(),
                   viewOptions_.ExtraFunctions.end());
  return functions;
}

PanelTexts ViewWindow::CurrentTexts() {
  return panel_ != nullptr ? panel_->CurrentTexts() : PanelTexts();
}

// A window not yet made, or hidden, is left alone; an edit never creates it.
void ViewWindow::FunctionsChanged() {
  if (parameters_ != nullptr && parameters_->isVisible()) parameters_->FunctionsChanged();
}

void ViewWindow::CopyPicture() {
  // The clipboard keeps a copy of its own; the buffer goes on changing with the next run.
  QApplication::clipboard()->setImage(ImageView(draw_.Image).copy());
}

bool ViewWindow::SavePictureTo(const QString& path, QString& why) const {
  const std::string file = QFile::encodeName(path).toStdString();
  std::string reason;
  bool written;
  // Only the ending decides: "a.SVG" gets the vector picture, and any other name, "a.jpg"
  // included, gets PNG bytes.
  if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
    // The segments are not kept: the latest run's texts, rendered again, give the same ones.
    VectorPicture vector;
    // Before the first run there is nothing to render, and an SVG without recorded segments is
    // written.
    if (lastRunTexts_) {
      VectorRecorder recorder(vector);
      RenderOptions options;
      // Size and options are those stored with the run, so a menu change made since does not alter
      // the saved picture.
      options.Size = lastRunSize_;
      options.Plot = lastRunOptions_;
      // Render reaches the recorder through this pointer, so the recorder must outlive the call;
      // the pointer is set in the local copy of the options only.
      options.Plot.Drawer = &recorder;
      // A separate state leaves `draw_` untouched. It goes on the heap because its curve alone
      // takes 801 points of 24 bytes, some 19 kilobytes.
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
