/*
 * Gives each parameter letter a row with limits, slider, value and a Play button, and saves a
 * sweep of one parameter as an animation. The view's options hold the values; the rows hold only
 * the limits and the play direction. Slider moves and typed values go through Change, which stores
 * the value and asks the view for a frame, while PlaceSlider carries a value back to the slider
 * without a signal. Playing moves the slider by timer and so takes the same path as a drag.
 * FunctionsChanged must run when the plotted functions change, since it decides which rows show.
 */
#include "parameters_window.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "animation.h"
#include "error_report.h"
#include "float_fault.h"
#include "live_view.h"
#include "number_text.h"
#include "view_window.h"

namespace graph3d {
namespace {

QString Letter(int index) {
  return QString(QChar::fromLatin1(kParameterLetters[static_cast<std::size_t>(index)]));
}

std::string Text(const QLineEdit* edit) {
  return edit->text().toStdString();
}

// The frames a save writes unless told otherwise: two seconds and a bit at the default speed.
constexpr int kDefaultAnimationFrames = 60;

}  // namespace

// The text for a slider position. The two ends give the limits exactly as FormatNumber writes
// them, with no rounding to a step. The limits must differ, since a zero step has no logarithm;
// LimitTyped refuses equal ones. lower may be the larger of the two, and the slider then counts
// down.
std::string SliderValueText(double lower, double upper, int position) {
  if (position <= 0) return FormatNumber(lower);
  if (position >= kSliderSteps) return FormatNumber(upper);
  const long double span = static_cast<long double>(upper) - lower;
  // One decimal more than the step needs, so neighbouring positions never read the same.
  const long double step = std::fabs(span) / kSliderSteps;
  // A step of 0.005 has -log10 of about 2.3, rounded up to 3, plus 1: 4 decimals. A step of 50
  // gives -1.7, rounded up to -1, plus 1: none.
  const int decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(step))) + 1, 0, 15);
  const long double scale = std::pow(10.0L, decimals);
  // Worked out from the limits each time, so no error builds up while the slider moves.
  const long double value = lower + span * position / kSliderSteps;
  return PlainFixedText(static_cast<double>(std::round(value * scale) / scale), decimals);
}

ParametersWindow::ParametersWindow(ViewWindow& view, Platform& platform)
    : QWidget(&view, Qt::Tool), view_(view), platform_(platform) {
  setObjectName(QStringLiteral("ParametersWindow"));
  setWindowTitle(QStringLiteral("Parameters"));
  auto* layout = new QVBoxLayout(this);
  none_ = new QLabel(
      QStringLiteral("The function has no parameter.\nUse k, t, r, s or n in it, as in sin(k*x)."),
      this);
  layout->addWidget(none_);
  auto* grid = new QGridLayout;
  layout->addLayout(grid);
  for (int i = 0; i < kParameterCount; ++i)
    BuildRow(i, *grid);

  auto* save = new QHBoxLayout;
  layout->addLayout(save);
  animated_ = new QComboBox(this);
  animated_->setObjectName(QStringLiteral("AnimatedParameter"));
  frames_ = new QSpinBox(this);
  frames_->setObjectName(QStringLiteral("AnimationFrames"));
  frames_->setRange(1, kMaxAnimationFrames);
  frames_->setValue(kDefaultAnimationFrames);
  fps_ = new QSpinBox(this);
  fps_->setObjectName(QStringLiteral("AnimationSpeed"));
  fps_->setRange(1, kMaxFramesPerSecond);
  fps_->setValue(kDefaultFramesPerSecond);
  save_ = new QPushButton(QStringLiteral("Save Animation…"), this);
  save_->setObjectName(QStringLiteral("SaveAnimation"));
  save->addWidget(new QLabel(QStringLiteral("Sweep"), this));
  save->addWidget(animated_);
  save->addWidget(new QLabel(QStringLiteral("in"), this));
  save->addWidget(frames_);
  save->addWidget(new QLabel(QStringLiteral("frames at"), this));
  save->addWidget(fps_);
  save->addWidget(new QLabel(QStringLiteral("a second"), this));
  save->addWidget(save_);
  connect(save_, &QPushButton::clicked, this,
          [this] { RunHandler(platform_, [this] { SaveAnimation(); }); });
  // Comes last, as it uses the rows, the list of letters, the hint and the save button.
  FunctionsChanged();
}

ParametersWindow::~ParametersWindow() = default;

// Fills in the value and places the slider before the signals are connected, so that building the
// window neither changes a parameter nor asks for a frame.
void ParametersWindow::BuildRow(int index, QGridLayout& grid) {
  Row& row = rows_[static_cast<std::size_t>(index)];
  const QString letter = Letter(index);
  row.Letter = new QLabel(letter + QStringLiteral(" ="), this);
  row.Lower = new QLineEdit(QString::fromStdString(FormatNumber(row.LowerLimit)), this);
  row.Slider = new QSlider(Qt::Horizontal, this);
  row.Upper = new QLineEdit(QString::fromStdString(FormatNumber(row.UpperLimit)), this);
  row.Value = new QLineEdit(this);
  row.Play = new QPushButton(QStringLiteral("Play"), this);
  row.Timer = new QTimer(this);
  row.Lower->setObjectName(letter + QStringLiteral("Lower"));
  row.Upper->setObjectName(letter + QStringLiteral("Upper"));
  row.Slider->setObjectName(letter + QStringLiteral("Slider"));
  row.Value->setObjectName(letter + QStringLiteral("Value"));
  row.Play->setObjectName(letter + QStringLiteral("Play"));
  for (QLineEdit* limit : {row.Lower, row.Upper})
    limit->setMaximumWidth(70);
  row.Value->setMaximumWidth(90);
  row.Slider->setRange(0, kSliderSteps);
  row.Slider->setPageStep(kSliderSteps / 20);
  row.Slider->setMinimumWidth(kSliderSteps);
  row.Play->setCheckable(true);
  row.Timer->setInterval(kPlayInterval);
  const int line = index;
  grid.addWidget(row.Letter, line, 0);
  grid.addWidget(row.Lower, line, 1);
  grid.addWidget(row.Slider, line, 2);
  grid.addWidget(row.Upper, line, 3);
  grid.addWidget(row.Value, line, 4);
  grid.addWidget(row.Play, line, 5);

  const double value = view_.ViewOptions().Parameters[static_cast<std::size_t>(index)];
  row.Value->setText(QString::fromStdString(FormatNumber(value)));
  PlaceSlider(index);
  // Each handler's faults end at its own edge, as every handler's do.
  connect(row.Slider, &QSlider::valueChanged, this, [this, index](int position) {
    RunHandler(platform_, [&] { SliderMoved(index, position); });
  });
  connect(row.Value, &QLineEdit::editingFinished, this,
          [this, index] { RunHandler(platform_, [&] { ValueTyped(index); }); });
  for (QLineEdit* limit : {row.Lower, row.Upper})
    connect(limit, &QLineEdit::editingFinished, this,
            [this, index] { RunHandler(platform_, [&] { LimitTyped(index); }); });
  connect(row.Play, &QPushButton::toggled, this, [this, index](bool playing) {
    RunHandler(platform_, [&] { SetPlaying(index, playing); });
  });
  connect(row.Timer, &QTimer::timeout, this,
          [this, index] { RunHandler(platform_, [&] { PlayStep(index); }); });
}

// Shows the rows of the letters that at least one plotted function uses, and offers the same
// letters for the sweep. Hidden rows keep their limits and values for when the letter is used
// again.
void ParametersWindow::FunctionsChanged() {
  ParameterSet used = {};
  for (const std::string& function : view_.PlottedFunctions()) {
    const ParameterSet more = ParametersUsed(function);
    for (int i = 0; i < kParameterCount; ++i)
      used[static_cast<std::size_t>(i)] =
          used[static_cast<std::size_t>(i)] || more[static_cast<std::size_t>(i)];
  }
  // Clearing the list loses the choice, so it is remembered and set again if its letter is still
  // offered; otherwise the first letter is chosen.
  const QString chosen = animated_->currentText();
  animated_->clear();
  bool any = false;
  for (int i = 0; i < kParameterCount; ++i) {
    Row& row = rows_[static_cast<std::size_t>(i)];
    const bool shown = used[static_cast<std::size_t>(i)];
    for (QWidget* widget : std::initializer_list<QWidget*>{row.Letter, row.Lower, row.Slider,
                                                           row.Upper, row.Value, row.Play})
      widget->setVisible(shown);
    // A parameter the function no longer uses stops playing: its frames would all be alike.
    if (!shown) row.Play->setChecked(false);
    if (shown) animated_->addItem(Letter(i));
    any = any || shown;
  }
  if (animated_->findText(chosen) >= 0) animated_->setCurrentText(chosen);
  none_->setVisible(!any);
  save_->setEnabled(any);
  adjustSize();
}

// Keeps a parameter that is used or not zero. With k used at 0, t unused at 2 and r unused at 0, k
// and t are kept and r is left out together with its limits.
std::vector<ParameterSetting> ParametersWindow::Settings() const {
  ParameterSet used = {};
  for (const std::string& function : view_.PlottedFunctions()) {
    const ParameterSet more = ParametersUsed(function);
    for (std::size_t i = 0; i < used.size(); ++i)
      used[i] = used[i] || more[i];
  }
  std::vector<ParameterSetting> settings;
  for (int i = 0; i < kParameterCount; ++i) {
    const auto at = static_cast<std::size_t>(i);
    const double value = view_.ViewOptions().Parameters[at];
    if (!used[at] && value == 0.0) continue;
    const Row& row = rows_[at];
    settings.push_back({std::string(1, kParameterLetters[at]), FormatNumber(value),
                        FormatNumber(row.LowerLimit), FormatNumber(row.UpperLimit)});
  }
  return settings;
}

// Entries whose name is not a single known letter are skipped, and parameters without an entry
// stay as they are. No frame is asked for here.
void ParametersWindow::ApplySettings(const std::vector<ParameterSetting>& settings) {
  for (const ParameterSetting& setting : settings) {
    const int index = setting.Name.size() == 1 ? ParameterIndex(setting.Name[0]) : -1;
    if (index < 0) continue;
    Row& row = rows_[static_cast<std::size_t>(index)];
    row.Lower->setText(QString::fromStdString(setting.Low));
    row.Upper->setText(QString::fromStdString(setting.High));
    // Puts the new limits through the same checks as typed ones, so equal limits are refused here
    // too. It places the slider for the old value, which is why PlaceSlider runs again below.
    LimitTyped(index);
    try {
      view_.ViewOptions().Parameters[static_cast<std::size_t>(index)] =
          ParseNumber(setting.Value).Value;
    } catch (const FloatFault&) {
      // Digits beyond the double range: the value stays.
    }
    row.Value->setText(QString::fromStdString(
        FormatNumber(view_.ViewOptions().Parameters[static_cast<std::size_t>(index)])));
    PlaceSlider(index);
  }
  FunctionsChanged();
}

// The functions may have changed while the window was hidden.
void ParametersWindow::showEvent(QShowEvent* event) {
  FunctionsChanged();
  QWidget::showEvent(event);
}

// Unchecking Play stops the timer through SetPlaying, so a hidden window does not go on asking for
// frames.
void ParametersWindow::hideEvent(QHideEvent* event) {
  for (Row& row : rows_)
    row.Play->setChecked(false);
  QWidget::hideEvent(event);
}

// Redraw only asks for a frame, so quick changes in a row are drawn once, with the latest value.
void ParametersWindow::Change(int index, double value) {
  view_.ViewOptions().Parameters[static_cast<std::size_t>(index)] = value;
  view_.Live().Redraw();
}

// Runs for drags and for PlayStep alike, but not for PlaceSlider, which blocks the signal.
void ParametersWindow::SliderMoved(int index, int position) {
  Row& row = rows_[static_cast<std::size_t>(index)];
  const std::string text = SliderValueText(row.LowerLimit, row.UpperLimit, position);
  row.Value->setText(QString::fromStdString(text));
  // What the field now says is what the frame is drawn with.
  Change(index, ParseNumber(text).Value);
}

void ParametersWindow::ValueTyped(int index) {
  Row& row = rows_[static_cast<std::size_t>(index)];
  // As the panel reads a field: as far as it is a number, without a word.
  const double value = ParseNumber(Text(row.Value)).Value;
  const double before = view_.ViewOptions().Parameters[static_cast<std::size_t>(index)];
  // editingFinished also comes when the field merely loses the focus; without this test each such
  // visit would draw a frame.
  if (value == before) return;
  Change(index, value);
  PlaceSlider(index);
}

// Takes both limits from their fields, then writes back those in force, so a refused text does not
// stay on show. The value itself is left alone, even outside the new limits; the slider then rests
// at the nearer end. The limits may be in falling order.
void ParametersWindow::LimitTyped(int index) {
  Row& row = rows_[static_cast<std::size_t>(index)];
  double lower = row.LowerLimit;
  double upper = row.UpperLimit;
  try {
    lower = ParseNumber(Text(row.Lower)).Value;
    upper = ParseNumber(Text(row.Upper)).Value;
  } catch (const FloatFault&) {
    // Digits beyond the double range leave the limits as they were.
  }
  // Equal limits leave the slider no room: the edited one goes back.
  if (lower != upper) {
    row.LowerLimit = lower;
    row.UpperLimit = upper;
  }
  row.Lower->setText(QString::fromStdString(FormatNumber(row.LowerLimit)));
  row.Upper->setText(QString::fromStdString(FormatNumber(row.UpperLimit)));
  PlaceSlider(index);
}

void ParametersWindow::PlaceSlider(int index) {
  Row& row = rows_[static_cast<std::size_t>(index)];
  const long double value = view_.ViewOptions().Parameters[static_cast<std::size_t>(index)];
  const long double fraction =
      (value - row.LowerLimit) / (static_cast<long double>(row.UpperLimit) - row.LowerLimit);
  const long double position = std::clamp(fraction * kSliderSteps, 0.0L, 1.0L * kSliderSteps);
  // Without this, setValue would call SliderMoved, which would replace a typed value with that of
  // the nearest slider position.
  const QSignalBlocker quiet(row.Slider);
  row.Slider->setValue(static_cast<int>(std::lround(position)));
}

// Reached through the button's toggled signal, so unchecking Play in code stops the timer and
// restores the label as a click does.
void ParametersWindow::SetPlaying(int index, bool playing) {
  Row& row = rows_[static_cast<std::size_t>(index)];
  row.Play->setText(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
  if (playing)
    row.Timer->start();
  else
    row.Timer->stop();
}

// Moves the slider to and fro. At kSliderSteps with Direction 1 the next place would lie outside,
// so Direction becomes -1 and the slider goes to kSliderSteps - 1; the end is not shown twice. It
// goes on from where the slider is, even if the user has just dragged it.
void ParametersWindow::PlayStep(int index) {
  Row& row = rows_[static_cast<std::size_t>(index)];
  int next = row.Slider->value() + row.Direction;
  if (next > kSliderSteps || next < 0) {
    row.Direction = -row.Direction;
    next = row.Slider->value() + row.Direction;
  }
  row.Slider->setValue(next);
}

void ParametersWindow::SaveAnimation() {
  // An empty path means that no file was chosen, and nothing is written.
  const QString path = platform_.ChooseAnimationPath(this);
  if (!path.isEmpty()) SaveAnimationTo(path);
}

// Sweeps the chosen parameter from its lower to its upper limit and writes the frames in the
// format the name's ending asks for. With no parameter to sweep it returns false without a box;
// the other failures handled here show one.
bool ParametersWindow::SaveAnimationTo(const QString& path) {
  const int index =
      animated_->count() > 0 ? ParameterIndex(animated_->currentText().toLatin1().at(0)) : -1;
  if (index < 0) return false;
  const Row& row = rows_[static_cast<std::size_t>(index)];
  ParameterSweep sweep;
  sweep.Parameter = index;
  sweep.From = row.LowerLimit;
  sweep.To = row.UpperLimit;
  sweep.Frames = frames_->value();

  const std::string file = QFile::encodeName(path).toStdString();
  AnimationTarget target;
  target.FramesPerSecond = fps_->value();
  const QString caption = QStringLiteral("Save Animation");
  if (path.endsWith(QStringLiteral(".gif"), Qt::CaseInsensitive)) {
    target.Format = AnimationFormat::kGif;
    target.GifPath = file;
  } else if (path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive) ||
             path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
    target.Format = path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)
                        ? AnimationFormat::kSvgFiles
                        : AnimationFormat::kPngFiles;
    // A plain name is numbered before its ending: frames.png gives frames-001.png ...
    if (!ParseFrameNames(file, target.Names)) {
      // Both endings are four bytes long, so wave.png splits into "wave-" and ".png".
      target.Names.Before = file.substr(0, file.size() - 4) + "-";
      target.Names.After = file.substr(file.size() - 4);
      target.Names.Width = 3;
    }
  } else {
    platform_.ShowWarningBox(
        this, caption,
        QStringLiteral("Cannot save an animation to '%1': the name must end in .gif, .png or .svg.")
            .arg(path));
    return false;
  }

  // Copies of the texts and options, as the sweep holds copies of the limits. Events still run
  // while the frames are written, so a playing slider may change the view's parameters without
  // touching the animation.
  const PanelTexts texts = view_.CurrentTexts();
  RenderOptions options;
  options.Plot = view_.ViewOptions();
  QProgressDialog progress(QStringLiteral("Writing the frames…"), QStringLiteral("Stop"), 0,
                           sweep.Frames, this);
  progress.setWindowModality(Qt::ApplicationModal);
  progress.setMinimumDuration(500);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // setValue on a modal dialog lets waiting events through, which is how a click on Stop is
  // noticed. The callback then returns false to end the writing.
  const AnimationResult result = WriteAnimation(texts, options, sweep, target, [&](int frame) {
    progress.setValue(frame);
    return !progress.wasCanceled();
  });
  QApplication::restoreOverrideCursor();
  // Puts the dialog away before a warning box can open.
  progress.reset();

  // FailedFrame counts from 0, so 4 is shown as frame 5.
  const QString frame =
      QStringLiteral("frame %1 of %2, %3=%4")
          .arg(result.FailedFrame + 1)
          .arg(sweep.Frames)
          .arg(Letter(index), QString::fromStdString(FormatNumber(result.FailedValue)));
  const QString written =
      QStringLiteral("%1 of %2 frames are written.").arg(result.FramesWritten).arg(sweep.Frames);
  // Stopping was the user's own wish, so it counts as success and shows no box.
  switch (result.Ending) {
    case AnimationEnding::kWritten:
    case AnimationEnding::kStopped:
      return true;
    case AnimationEnding::kFrameFailed:
      // The texts go in with one arg call, so a percent sign inside the error text is not taken
      // for a placeholder.
      platform_.ShowWarningBox(
          this, caption,
          QStringLiteral("%1\nat %2. %3")
              .arg(QString::fromStdString(result.Outcome.Text), frame, written));
      return false;
    // Leaves the switch for the box below, which names the path that failed and the system's
    // reason.
    case AnimationEnding::kWriteFailed:
      break;
  }
  platform_.ShowWarningBox(this, caption,
                           QStringLiteral("Cannot save the animation to '%1': %2. %3")
                               .arg(QFile::decodeName(result.FailedPath.c_str()),
                                    QString::fromLocal8Bit(result.Why.c_str()), written));
  return false;
}

}  // namespace graph3d
