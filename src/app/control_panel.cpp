/*
 * Builds the panel from a table of fixed pixel positions, creates the view window beside it, and
 * turns buttons, menu entries and focus changes into plotting runs. Data travels as text: the
 * fields are gathered into one PanelTexts, given to a run or a plot file, and written back from an
 * opened file or the view. A run calls back into this object for its texts, repaints and message
 * processing, so a new handler can start while an earlier run is still on the stack. Two shared
 * members govern that: runsInProgress_ counts the nested runs, and ending_ stops them and turns
 * later handlers away.
 */
#include "control_panel.h"

#include <QCoreApplication>
#include <QFile>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <cmath>
#include <limits>
#include <vector>

#include "functions_window.h"
#include "parameters_window.h"
#include "raster.h"
#include "recent_functions.h"
#include "render.h"

namespace graph3d {
namespace {

constexpr int kPanelLeft = 52;
constexpr int kPanelTop = 3;
// The outer 444 x 147 of a classic frame (4-pixel borders, 19-pixel caption).
constexpr int kPanelClientWidth = 436;
constexpr int kPanelClientHeight = 120;

constexpr int kViewLeft = 50;
// The panel's outer height of 147 starting at 3 ends at 150, so the view's frame begins right
// under it.
constexpr int kViewTop = 150;
constexpr int kViewClientWidth = kViewWidth;
constexpr int kViewClientHeight = kViewHeight;

constexpr int kFormFontPixels = 10;
constexpr int kLabelFontPixels = 15;

enum class ControlKind { Button, Label, Edit };

// One row of the panel's layout, in pixels of its client area. The name becomes the Qt object name
// by which the constructor finds the control again, and the text is a caption or, for an edit
// field, its starting value.
struct ControlLayout {
  ControlKind kind;
  const char* name;
  int left;
  int top;
  int width;
  int height;
  const char* text;
};

// In creation order, which is also the focus order.
constexpr ControlLayout kControls[] = {
    {ControlKind::Button, "Start_Button", 371, 33, 39, 20, "Start"},
    {ControlKind::Label, "StaticText14", 143, 7, 39, 20, "Scale"},
    {ControlKind::Label, "StaticText15", 143, 33, 20, 20, "x ="},
    {ControlKind::Label, "StaticText16", 143, 59, 21, 20, "y ="},
    {ControlKind::Edit, "EditX1", 163, 33, 39, 21, "-3"},
    {ControlKind::Edit, "EditX2", 208, 33, 40, 21, "3"},
    {ControlKind::Edit, "EditY1", 163, 59, 39, 21, "-2.5"},
    {ControlKind::Edit, "EditY2", 208, 59, 40, 21, "1.5"},
    {ControlKind::Button, "Exit_Button", 371, 59, 39, 20, "Exit"},
    {ControlKind::Label, "StaticText1", 254, 7, 87, 20, "Function limits"},
    {ControlKind::Edit, "EditBoundX1", 280, 33, 39, 21, "-2"},
    {ControlKind::Edit, "EditBoundX2", 325, 33, 40, 21, "2"},
    {ControlKind::Edit, "EditBoundY1", 280, 59, 39, 21, "-2"},
    {ControlKind::Edit, "EditBoundY2", 325, 59, 40, 21, "2"},
    {ControlKind::Label, "StaticText2", 254, 33, 20, 20, "x ="},
    {ControlKind::Label, "StaticText3", 254, 59, 21, 20, "y ="},
    {ControlKind::Edit, "EditRov", 208, 85, 202, 21, "exp(-x^2-y^2)"},
    {ControlKind::Label, "StaticText4", 167, 85, 38, 20, "f(x,y)="},
    {ControlKind::Label, "StaticText10", 12, 7, 76, 20, "Perspective"},
    {ControlKind::Label, "StaticText5", 5, 33, 93, 20, "Horizont. angle"},
    {ControlKind::Label, "StaticText6", 5, 59, 86, 20, "Vertical angle"},
    {ControlKind::Edit, "EditAlfa", 96, 33, 40, 21, "30"},
    {ControlKind::Edit, "EditBeta", 96, 59, 40, 21, "30"},
    {ControlKind::Label, "StaticText7", 5, 85, 72, 20, "Center Dist."},
    {ControlKind::Edit, "EditD", 96, 85, 40, 21, "7"},
};

// The nearest sans font at hand stands in for the one the panel was designed with.
QFont PanelFont(int pixelSize) {
  QFont font;
  font.setFamilies({QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")});
  font.setStyleHint(QFont::SansSerif);
  // A size in pixels, not points: the controls are laid out in fixed pixels, so the text must not
  // grow with the screen's resolution setting.
  font.setPixelSize(pixelSize);
  return font;
}

// The stand-in runs wider than the original font: narrow the labels' font just enough that
// every caption fits the width it was laid out for, keeping its height.
QFont FittedLabelFont(const std::vector<QLabel*>& labels) {
  QFont font = PanelFont(kLabelFontPixels);
  auto fits = [&labels](const QFont& candidate) {
    const QFontMetrics metrics(candidate);
    // Compares with the label's width, so the labels must have their geometry before this is
    // called.
    for (const QLabel* label : labels)
      if (metrics.horizontalAdvance(label->text()) > label->width()) return false;
    return true;
  };
  if (fits(font)) return font;
  // Tries 100, 95, 90 and so on down to 55 percent and stops at the first that fits. If none does,
  // the font stays at 55 and a caption may still be cut.
  for (int stretch = 100; stretch > 50; stretch -= 5) {
    font.setStretch(stretch);
    if (fits(font)) break;
  }
  return font;
}

std::string Text(const QLineEdit* edit) {
  return edit->text().toStdString();
}

}  // namespace

// The order matters: the controls exist before they are looked up by name, the member pointers are
// set before anything is connected to them, and the view comes last because its setup uses the
// panel and the kept plots.
TControl_Panel::TControl_Panel(Platform& platform)
    : platform_(platform), kept_(platform.SettingsPath()) {
  setObjectName(QStringLiteral("Control_Panel"));
  setWindowTitle(QStringLiteral("Control Panel"));
  setFont(PanelFont(kFormFontPixels));

  std::vector<QLabel*> labels;
  for (const ControlLayout& layout : kControls) {
    const QString text = QString::fromUtf8(layout.text);
    QWidget* control = nullptr;
    switch (layout.kind) {
      case ControlKind::Button:
        control = new QPushButton(text, this);
        break;
      case ControlKind::Label: {
        auto* label = new QLabel(text, this);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        labels.push_back(label);
        control = label;
        break;
      }
      case ControlKind::Edit: {
        auto* edit = new QLineEdit(text, this);
        // Qt's default limit would cut a long pasted function short without a word.
        edit->setMaxLength(std::numeric_limits<int>::max());
        control = edit;
        break;
      }
    }
    control->setObjectName(QString::fromUtf8(layout.name));
    control->setGeometry(layout.left, layout.top, layout.width, layout.height);
  }
  // Only after the loop above, when each label has its final width to be measured against. One
  // font serves them all, so the widest caption for its space decides the stretch.
  const QFont labelFont = FittedLabelFont(labels);
  for (QLabel* label : labels)
    label->setFont(labelFont);

  // A name that is missing from kControls, or belongs to another kind of control, gives a null
  // pointer here, so renaming a row means changing the lookup below too.
  auto button = [this](const char* name) { return findChild<QPushButton*>(name); };
  auto edit = [this](const char* name) { return findChild<QLineEdit*>(name); };
  Start_Button = button("Start_Button");
  Exit_Button = button("Exit_Button");
  EditX1 = edit("EditX1");
  EditX2 = edit("EditX2");
  EditY1 = edit("EditY1");
  EditY2 = edit("EditY2");
  EditBoundX1 = edit("EditBoundX1");
  EditBoundX2 = edit("EditBoundX2");
  EditBoundY1 = edit("EditBoundY1");
  EditBoundY2 = edit("EditBoundY2");
  EditRov = edit("EditRov");
  EditAlfa = edit("EditAlfa");
  EditBeta = edit("EditBeta");
  EditD = edit("EditD");

  // Written by SetY2 only.
  EditY2->setEnabled(false);
  // draw3D_ is read when the text changes, not now; it is still null until SetDraw3D below. The
  // function field's text must therefore not be changed before that call.
  connect(EditRov, &QLineEdit::textChanged, this, [this] { draw3D_->FunctionsChanged(); });

  recentFunctions_ = new RecentFunctions(*EditRov);
  recentFunctions_->SetFunctions(kept_.RecentFunctions());

  connect(Start_Button, &QPushButton::clicked, this, [this] { Handle([this] { Plocha(); }); });
  connect(Exit_Button, &QPushButton::clicked, this, [this] { Handle([this] { Exit(); }); });
  // SetY2 reads the first three of these; leaving EditBoundX1 runs it as well. EditY2 needs no
  // filter, being disabled.
  for (QLineEdit* field : {EditX1, EditX2, EditY1, EditBoundX1})
    field->installEventFilter(this);
  for (QPushButton* pushButton : {Start_Button, Exit_Button})
    pushButton->installEventFilter(this);

  move(kPanelLeft, kPanelTop);
  resize(kPanelClientWidth, kPanelClientHeight);

  SetDraw3D();
  show();
}

TControl_Panel::~TControl_Panel() = default;

// Sizes the view, gives its image the same size in white, and ties the panel to it before it is
// shown, so that its first appearance has a blank picture and a panel to ask.
void TControl_Panel::SetDraw3D() {
  frame_ = std::make_unique<ViewFrame>(platform_);
  draw3D_ = &frame_->View();
  draw3D_->setObjectName(QStringLiteral("Draw3D"));
  draw3D_->setWindowTitle(QStringLiteral("Central Projection of z=f(x,y)"));
  frame_->move(kViewLeft, kViewTop);
  frame_->ResizeView(kViewClientWidth, kViewClientHeight);
  SetImageSize(draw3D_->Draw(), kViewClientWidth, kViewClientHeight);
  ClearImage(draw3D_->Draw(), 255, 255, 255);
  draw3D_->SetPanel(this);
  AddPlotEntries();
  draw3D_->setVisible(true);
}

void TControl_Panel::AddPlotEntries() {
  // The view's own first entry is the fixed anchor: everything below is inserted before it, so the
  // panel's entries stand above the view's in the order of these calls, closed by the separator.
  QAction* first = draw3D_->ContextMenu().actions().value(0);
  // Wraps each handler in Handle. The handler is captured by copy because the entry outlives this
  // function.
  const auto entry = [&](const QString& text, const QKeySequence& shortcut, auto handler) {
    return draw3D_->InsertMenuEntry(
        first, MenuBarPlace::File, text, shortcut, [this, handler] { Handle(handler); }, this);
  };
  entry(QStringLiteral("Open Plot…"), QKeySequence::Open, [this] {
    const QString path = platform_.ChoosePlotPath(draw3D_, false);
    // An empty path means there is nothing to open, and the panel stays as it is.
    if (!path.isEmpty()) OpenPlotFrom(path);
  });
  recentPlots_ = new QMenu(QStringLiteral("Open Recent"), &draw3D_->ContextMenu());
  recentPlots_->setObjectName(QStringLiteral("OpenRecent"));
  SetMenuBarPlace(*recentPlots_->menuAction(), MenuBarPlace::File);
  draw3D_->ContextMenu().insertMenu(first, recentPlots_);
  entry(QStringLiteral("Save Plot…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), [this] {
    const QString path = platform_.ChoosePlotPath(draw3D_, true);
    if (!path.isEmpty()) SavePlotTo(path);
  });
  entry(QStringLiteral("Restore Last Session"), QKeySequence(), [this] { RestoreLastSession(); });
  draw3D_->ContextMenu().insertSeparator(first);
  ShowRecentPlots();
}

// Rebuilds the whole submenu from the kept list, so it must be called after each change to that
// list.
void TControl_Panel::ShowRecentPlots() {
  recentPlots_->clear();
  const QStringList paths = kept_.RecentPlots();
  for (const QString& path : paths) {
    // A single & in a menu text marks a shortcut letter and would vanish: "a&b.txt" is shown right
    // only as "a&&b.txt". The handler below keeps the path undoubled.
    QAction* item = recentPlots_->addAction(QString(path).replace('&', QStringLiteral("&&")));
    connect(item, &QAction::triggered, this, [this, path] { OpenPlotFrom(path); });
  }
  recentPlots_->setEnabled(!paths.isEmpty());
}

PlotSettings TControl_Panel::CurrentSettings() {
  // Starts from the last opened plot and overwrites what the panel and view hold; whatever is not
  // assigned below is carried over unchanged. Assigning this later would undo the current values.
  PlotSettings settings = plotBeyondView_;
  settings.Texts = CurrentTexts();
  // The texts include EditY2, so a plot saved from here has its own top edge and ApplySettings
  // will not derive it again.
  settings.TopEdgeGiven = true;
  StoreViewOptions(draw3D_->ViewOptions(), settings);
  const ViewSize size = draw3D_->ClientImageSize();
  settings.Width = size.Width;
  settings.Height = size.Height;
  settings.Functions = draw3D_->Functions().Settings();
  settings.Parameters = draw3D_->Parameters().Settings();
  return settings;
}

void TControl_Panel::ApplySettings(const PlotSettings& settings) {
  // The size first: the resize derives the top edge, which the file's texts then replace.
  const qreal ratio = draw3D_->devicePixelRatioF();
  // The settings count image pixels, the frame takes window units. At a ratio of 1.5 a width of
  // 900 becomes 600 units; 901 gives 600.67, rounded to 601.
  frame_->ResizeView(static_cast<int>(std::lround(settings.Width / ratio)),
                     static_cast<int>(std::lround(settings.Height / ratio)));
  for (const auto& [field, text] : Fields())
    field->setText(QString::fromStdString(settings.Texts.*text));
  draw3D_->ApplyViewOptions(PlotOptionsOf(settings));
  draw3D_->Functions().SetFunctions(settings.Functions);
  draw3D_->Parameters().ApplySettings(settings.Parameters);
  // Kept whole; the parts the windows show are replaced by their current values in
  // CurrentSettings.
  plotBeyondView_ = settings;
  // Without its top edge the file leaves it to the aspect rule, as leaving the x fields does.
  if (!settings.TopEdgeGiven) SetY2();
}

void TControl_Panel::OpenPlotFrom(const QString& path) {
  Handle([this, &path] {
    const PlotFileReading reading = ReadPlotFile(QFile::encodeName(path).toStdString());
    if (!reading.Read) {
      // Only a file that is gone leaves the recent list. One that exists but cannot be read stays
      // there, as it may be readable another time.
      if (!QFile::exists(path)) {
        kept_.RemoveRecentPlot(path);
        ShowRecentPlots();
      }
      platform_.ShowWarningBox(draw3D_, QStringLiteral("Open Plot"),
                               QStringLiteral("Cannot open the plot file '%1': %2")
                                   .arg(path, QString::fromStdString(reading.Error)));
      return;
    }
    // Warnings do not stop the opening: after the box is closed, what was understood is applied
    // and drawn.
    if (!reading.Warnings.empty()) {
      QString text =
          QStringLiteral("The plot file '%1' holds what this program does not know:").arg(path);
      for (const std::string& warning : reading.Warnings)
        text += '\n' + QString::fromStdString(warning);
      platform_.ShowWarningBox(draw3D_, QStringLiteral("Open Plot"), text);
    }
    ApplySettings(reading.Settings);
    kept_.AddRecentPlot(path);
    ShowRecentPlots();
    // Last, because the run processes messages while it draws: by then the fields and the recent
    // list must already be those of the new plot.
    Plocha();
  });
}

// The path joins the recent list only after a successful write; a failure leaves the list as it
// was.
void TControl_Panel::SavePlotTo(const QString& path) {
  std::string why;
  if (!WritePlotFile(CurrentSettings(), QFile::encodeName(path).toStdString(), why)) {
    platform_.ShowWarningBox(
        draw3D_, QStringLiteral("Save Plot"),
        QStringLiteral("Cannot save the plot to '%1': %2").arg(path, QString::fromStdString(why)));
    return;
  }
  kept_.AddRecentPlot(path);
  ShowRecentPlots();
}

// The session is stored as plot file text, so RestoreLastSession reads it with the plot file
// parser, together with the geometry of both windows.
void TControl_Panel::KeepSession() {
  kept_.KeepSession({QString::fromStdString(PlotFileText(CurrentSettings())), saveGeometry(),
                     frame_->saveGeometry()});
}

void TControl_Panel::RestoreLastSession() {
  const KeptSession session = kept_.LastSession();
  const PlotFileReading reading = ParsePlotText(session.PlotText.toStdString());
  if (!reading.Read) {
    platform_.ShowWarningBox(draw3D_, QStringLiteral("Restore Last Session"),
                             session.PlotText.isEmpty()
                                 ? QStringLiteral("No session has been kept yet.")
                                 : QStringLiteral("The last session cannot be read: %1")
                                       .arg(QString::fromStdString(reading.Error)));
    return;
  }
  ApplySettings(reading.Settings);
  // After ApplySettings, which resizes the frame from the plot's size; in the other order that
  // resize would override the kept geometry.
  restoreGeometry(session.PanelGeometry);
  frame_->restoreGeometry(session.ViewGeometry);
  Plocha();
}

// The common entry for user actions. The check comes first because messages can still arrive
// between Exit and the actual end of the program.
template <class Handler>
void TControl_Panel::Handle(Handler&& handler) {
  if (ending_) return;
  RunHandler(platform_, handler);
}

bool TControl_Panel::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && (watched == Start_Button || watched == Exit_Button)) {
    // As Space does; the buttons are not a dialog's, so Qt would leave these keys alone.
    const auto* key = static_cast<QKeyEvent*>(event);
    // A held key repeats, and each repeat during a run would nest another one, so only the first
    // press counts.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat()) {
      static_cast<QPushButton*>(watched)->click();
      // The key is used up here and goes no further.
      return true;
    }
  }
  if (event->type() == QEvent::FocusOut && watched != Start_Button && watched != Exit_Button) {
    // Leaving the field for another control is an exit; the window losing activation is not.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    // Moving on by Tab or by a click on another control passes this test. Switching to another
    // program or opening the field's context menu does not, as the user has not finished with the
    // field.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
      Handle([this] { SetY2(); });
  }
  return QWidget::eventFilter(watched, event);
}

void TControl_Panel::Plocha() {
  // Returns before the counter is raised, so an ignored start leaves the count and the view's run
  // state alone.
  if (runsInProgress_ >= kMaxNestedRuns) return;
  if (runsInProgress_ == 0) {
    // The image to the client area, which a frame that failed after a resize left behind. A
    // nested run keeps the size the runs it interrupts are drawing at.
    const ViewSize size = draw3D_->ClientImageSize();
    SetImageSize(draw3D_->Draw(), size.Width, size.Height);
  }
  ++runsInProgress_;
  // A scope guard, so the count also falls when the run throws; otherwise RunInProgress would stay
  // true for good. With two runs nested, the inner one takes the count from 2 to 1 and the view
  // hears nothing; the outer one takes it to 0 and reports the end.
  const auto leave = qScopeGuard([this] {
    if (--runsInProgress_ == 0) draw3D_->Live().StartRunEnded();
  });
  try {
    // The qualifier is needed: inside the class the plain name means this member function. The run
    // reaches the panel through *this, and nested runs share the same bounds_.
    graph3d::Plocha(draw3D_->Draw(), bounds_, *this, draw3D_->ViewOptions());
  } catch (...) {
    // The fault's box opens over what the image holds now (cleared, if the fault came first).
    draw3D_->PresentChanges();
    throw;
  }
}

// The session is kept first, while the view is still visible and its geometry current. ending_ is
// set before the program is told to end, so a run further up the stack sees it at its next
// ProcessMessages and stops.
void TControl_Panel::Exit() {
  KeepSession();
  ending_ = true;
  draw3D_->setVisible(false);
  platform_.EndProgram();
}

// Computes the top edge from the other three scale texts and the view's current client size, so it
// has to run again when any of them changes. The field is disabled for typing only; setText still
// works.
void TControl_Panel::SetY2() {
  const ViewSize client = draw3D_->ClientImageSize();
  const std::string top = graph3d::SetY2(draw3D_->Draw(), Text(EditX1), Text(EditX2), Text(EditY1),
                                         client.Width, client.Height);
  EditY2->setText(QString::fromStdString(top));
}

// Takes one snapshot of the fields at the start of a run. The view's record of the last run and
// the run itself get these same texts, whatever is typed while the drawing goes on.
PanelTexts TControl_Panel::ReadPanelTexts() {
  const PanelTexts texts = CurrentTexts();
  // The settings file is written only when the list changes, not at every run of a function.
  const QString function = QString::fromStdString(texts.Rov);
  // Compares with the newest entry only; on an empty list value(0) is an empty string, so the
  // first function is always added. An older entry used again goes through AddRecentFunction too.
  if (!function.isEmpty() && recentFunctions_->Functions().value(0) != function) {
    kept_.AddRecentFunction(function);
    recentFunctions_->SetFunctions(kept_.RecentFunctions());
  }
  draw3D_->SetLastRunTexts(texts);
  draw3D_->Live().StartRunRead(texts);
  return texts;
}

// Pairs each field with its member of PanelTexts, so reading and writing share one table. The
// array size must match the rows: a spare element would hold null pointers, which the loops over
// it would follow.
std::array<std::pair<QLineEdit*, std::string PanelTexts::*>, 12> TControl_Panel::Fields() const {
  return {{{EditX1, &PanelTexts::X1},
           {EditX2, &PanelTexts::X2},
           {EditY1, &PanelTexts::Y1},
           {EditY2, &PanelTexts::Y2},
           {EditBoundX1, &PanelTexts::BoundX1},
           {EditBoundX2, &PanelTexts::BoundX2},
           {EditBoundY1, &PanelTexts::BoundY1},
           {EditBoundY2, &PanelTexts::BoundY2},
           {EditAlfa, &PanelTexts::Alfa},
           {EditBeta, &PanelTexts::Beta},
           {EditD, &PanelTexts::D},
           {EditRov, &PanelTexts::Rov}}};
}

PanelTexts TControl_Panel::CurrentTexts() {
  PanelTexts texts;
  for (const auto& [field, text] : Fields())
    texts.*text = Text(field);
  return texts;
}

void TControl_Panel::WritePerspective(const PerspectiveTexts& texts) {
  EditAlfa->setText(QString::fromStdString(texts.Alfa));
  EditBeta->setText(QString::fromStdString(texts.Beta));
  EditD->setText(QString::fromStdString(texts.D));
}

// The top edge is derived, not taken from the texts. Setting a text from code moves no focus, so
// the event filter would not do it.
void TControl_Panel::WriteScale(const ScaleTexts& texts) {
  EditX1->setText(QString::fromStdString(texts.X1));
  EditX2->setText(QString::fromStdString(texts.X2));
  EditY1->setText(QString::fromStdString(texts.Y1));
  SetY2();
}

// Counts the ending program as a run too, so the view is told the panel is busy from Exit onwards.
bool TControl_Panel::RunInProgress() const {
  return runsInProgress_ > 0 || ending_;
}

void TControl_Panel::ShowPanel() {
  show();
  raise();
  activateWindow();
}

void TControl_Panel::ShowViewWindow() {
  draw3D_->setVisible(true);
}

// Now, not at the next turn of the event loop: the mesh grows on screen curve by curve.
void TControl_Panel::RepaintImage() {
  // Still one repaint for a curve that drew nothing, as for every other curve.
  if (!draw3D_->PresentChanges()) draw3D_->repaint(0, 0, 1, 1);
}

// Pending clicks and keys are handled inside this call, including a nested Start or an Exit.
// ending_ is read afterwards, so an Exit clicked just now already stops the run.
bool TControl_Panel::ProcessMessages() {
  QCoreApplication::processEvents();
  return !ending_;
}

// The window stays live, and Exit ends the program, before the first curve is drawn too.
bool TControl_Panel::ProcessMessagesWhilePreparing() {
  return ProcessMessages();
}

void TControl_Panel::ShowError(const std::string& text) {
  // The box opens over the image as it is: cleared, when the error comes before any curve.
  draw3D_->PresentChanges();
  platform_.ShowErrorBox(QString::fromStdString(text), QString());
}

// Brings the image up to date, shows the box, and only when it is closed marks the failing place,
// because the box would take the focus away again.
void TControl_Panel::ReportError(const ErrorReport& report) {
  draw3D_->PresentChanges();
  platform_.ShowErrorBox(QString::fromStdString(report.Text),
                         QString::fromStdString(ExplainError(report)));
  // Without a function text or a known place in it there is nothing to select, and the box is all.
  if (report.Function.empty() || report.Place.Why == nullptr) return;
  // Typed on during the run, the field may hold another text by now: then the place means
  // nothing there.
  if (report.FunctionNumber > 1) {
    // Null when no field matches that number and text, and then nothing is selected. Functions
    // numbered above 1 have their fields in the functions window, which is shown before the
    // selection is made; the first one is in EditRov.
    QLineEdit* edit = draw3D_->Functions().EditOfFunction(report.FunctionNumber, report.Function);
    if (edit == nullptr) return;
    draw3D_->ShowFunctions();
    SelectFunctionPlace(*edit, report.Function, report.Place.Place);
    return;
  }
  if (EditRov->text().toStdString() != report.Function) return;
  SelectFunctionPlace(*EditRov, report.Function, report.Place.Place);
}

}  // namespace graph3d
