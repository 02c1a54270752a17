/*
 * Shows the functions drawn after the panel's as rows of widgets and keeps the plot options in
 * step with them. rows_ holds the order, while the widgets hold the texts and the shown state. A
 * change to a text or a box, like an added or removed row, ends in Update, which renumbers the
 * rows and rewrites the options. Only shown rows are numbered, from 2 on, and EditOfFunction
 * counts the same way to lead from a drawn number back to its field.
 */
#include "functions_window.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "function_colours.h"

namespace graph3d {
namespace {

constexpr int kPenSize = 14;
// The panel's function takes one of the places, so the list holds one fewer.
constexpr int kMaxExtraFunctions = kMaxFunctions - 1;

// A square of the pen's colour; an empty frame for a function that is not drawn.
QPixmap PenSwatch(const RgbColour* pen) {
  QPixmap swatch(kPenSize, kPenSize);
  swatch.fill(Qt::transparent);
  QPainter painter(&swatch);
  painter.setPen(QColor(120, 120, 120));
  if (pen != nullptr) painter.setBrush(QColor(pen->Red, pen->Green, pen->Blue));
  // A one-pixel outline reaches one pixel past the given width and height, so 13 by 13 fills the
  // 14-pixel square without losing its right and bottom edges.
  painter.drawRect(0, 0, kPenSize - 1, kPenSize - 1);
  return swatch;
}

}  // namespace

FunctionsWindow::FunctionsWindow(PlotOptions& options, QWidget* parent)
    : QWidget(parent, Qt::Tool), options_(options) {
  setObjectName(QStringLiteral("FunctionsWindow"));
  setWindowTitle(QStringLiteral("Functions"));
  auto* layout = new QVBoxLayout(this);

  // The panel's function leads the list, in red.
  auto* first = new QHBoxLayout;
  auto* firstNumber = new QLabel(QStringLiteral("1"), this);
  auto* firstPen = new QLabel(this);
  const RgbColour red = FunctionColour(0);
  firstPen->setPixmap(PenSwatch(&red));
  first->addWidget(firstNumber);
  first->addWidget(firstPen);
  first->addWidget(new QLabel(QStringLiteral("f(x,y) of the Control Panel"), this), 1);
  layout->addLayout(first);

  list_ = new QWidget(this);
  auto* listLayout = new QVBoxLayout(list_);
  listLayout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(list_);

  auto* buttons = new QHBoxLayout;
  add_ = new QPushButton(QStringLiteral("Add"), this);
  add_->setObjectName(QStringLiteral("AddFunction"));
  add_->setToolTip(QStringLiteral("Another function over the same domain, in its own colour"));
  // rows_.back() is the new row only if AddFunction succeeded.
  connect(add_, &QPushButton::clicked, this, [this] {
    if (AddFunction(QString())) rows_.back().Edit->setFocus(Qt::OtherFocusReason);
  });
  buttons->addWidget(add_);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  auto* hint = new QLabel(
      QStringLiteral("Drawn after the first with the next Start or view change, each in its "
                     "colour; up to %1 functions.")
          .arg(kMaxFunctions),
      this);
  hint->setWordWrap(true);
  layout->addWidget(hint);
  layout->addStretch(1);
  resize(360, sizeHint().height());

  for (const std::string& text : options_.ExtraFunctions)
    AddFunction(QString::fromStdString(text));
  Update();
}

FunctionsWindow::~FunctionsWindow() = default;

// Hidden rows count towards the limit too. The box is checked before its signal is connected, so
// Update first sees the row at the end, when it is in rows_.
bool FunctionsWindow::AddFunction(const QString& text) {
  if (static_cast<int>(rows_.size()) >= kMaxExtraFunctions) return false;
  Row row;
  row.Line = new QWidget(list_);
  auto* line = new QHBoxLayout(row.Line);
  line->setContentsMargins(0, 0, 0, 0);
  row.Number = new QLabel(row.Line);
  row.Number->setMinimumWidth(row.Number->fontMetrics().horizontalAdvance(QStringLiteral("8")));
  row.Pen = new QLabel(row.Line);
  row.Edit = new QLineEdit(text, row.Line);
  // Qt's default limit would cut a long pasted function short without a word.
  row.Edit->setMaxLength(std::numeric_limits<int>::max());
  row.Shown = new QCheckBox(QStringLiteral("Show"), row.Line);
  row.Shown->setChecked(true);
  row.Remove = new QToolButton(row.Line);
  row.Remove->setText(QStringLiteral("Remove"));
  line->addWidget(row.Number);
  line->addWidget(row.Pen);
  line->addWidget(row.Edit, 1);
  line->addWidget(row.Shown);
  line->addWidget(row.Remove);
  list_->layout()->addWidget(row.Line);

  // The handler keeps the field's address, not the row's: erasing a row shifts the later ones and
  // a growing vector moves them all, while the widget stays put.
  QLineEdit* edit = row.Edit;
  connect(edit, &QLineEdit::textChanged, this, [this] { Update(); });
  connect(row.Shown, &QCheckBox::toggled, this, [this] { Update(); });
  connect(row.Remove, &QToolButton::clicked, this, [this, edit] { RemoveFunction(edit); });
  rows_.push_back(row);
  Update();
  return true;
}

// Reads the widgets, since the options lack the hidden functions.
std::vector<ExtraFunctionSetting> FunctionsWindow::Settings() const {
  std::vector<ExtraFunctionSetting> functions;
  for (const Row& row : rows_)
    functions.push_back({row.Edit->text().toStdString(), !row.Shown->isChecked()});
  return functions;
}

// RemoveFunction erases the row at once, which ends the loop, although its widgets live on for a
// while. Functions beyond the limit are dropped.
void FunctionsWindow::SetFunctions(const std::vector<ExtraFunctionSetting>& functions) {
  while (!rows_.empty())
    RemoveFunction(rows_.back().Edit);
  for (const ExtraFunctionSetting& function : functions) {
    if (!AddFunction(QString::fromStdString(function.Text))) break;
    rows_.back().Shown->setChecked(!function.Hidden);
  }
  Update();
}

void FunctionsWindow::RemoveFunction(QLineEdit* edit) {
  const auto found =
      std::find_if(rows_.begin(), rows_.end(), [edit](const Row& row) { return row.Edit == edit; });
  if (found == rows_.end()) return;
  // Later: the click that asked for it is still being delivered to the row's button.
  found->Line->hide();
  found->Line->deleteLater();
  // Until they are deleted, the removed widgets are still found by name. Clearing the names keeps
  // them apart from the row that moves up: once row 1 is gone, row 2 becomes ExtraFunction1.
  for (QObject* part : {static_cast<QObject*>(found->Edit), static_cast<QObject*>(found->Shown),
                        static_cast<QObject*>(found->Remove)})
    part->setObjectName(QString());
  rows_.erase(found);
  Update();
}

// Works everything out afresh from the widgets, so it may run after any change. Rows that are
// shown, hidden and shown get 2, a dash and 3, and the options get two texts. A shown row with an
// empty field still counts.
void FunctionsWindow::Update() {
  std::vector<std::string> shown;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const Row& row = rows_[i];
    // Object names by place in the list, so that tests and accessibility find them.
    const QString place = QString::number(i + 1);
    row.Edit->setObjectName(QStringLiteral("ExtraFunction") + place);
    row.Shown->setObjectName(QStringLiteral("ShowFunction") + place);
    row.Remove->setObjectName(QStringLiteral("RemoveFunction") + place);
    if (row.Shown->isChecked()) {
      shown.push_back(row.Edit->text().toStdString());
      // shown already holds this row's text, so the first shown row has size 1 and number 2.
      // Colours count from 0, the panel's red, hence number - 1 below.
      const int number = static_cast<int>(shown.size()) + 1;
      const RgbColour pen = FunctionColour(number - 1);
      row.Number->setText(QString::number(number));
      row.Pen->setPixmap(PenSwatch(&pen));
    } else {
      row.Number->setText(QStringLiteral("–"));
      row.Pen->setPixmap(PenSwatch(nullptr));
    }
  }
  options_.ExtraFunctions = shown;
  add_->setEnabled(static_cast<int>(rows_.size()) < kMaxExtraFunctions);
}

// drawn starts at 1 for the panel's function, so number 1 gives null. With the second of three
// rows hidden, number 3 leads to the third row. The boxes are counted as they stand now, which is
// why the text must match as well.
QLineEdit* FunctionsWindow::EditOfFunction(int number, const std::string& text) const {
  int drawn = 1;
  for (const Row& row : rows_) {
    if (!row.Shown->isChecked()) continue;
    if (++drawn == number) return row.Edit->text().toStdString() == text ? row.Edit : nullptr;
  }
  return nullptr;
}

// place.Start must not lie past the end of text, where substr throws. In "é+x" the é takes two
// bytes, so the x at byte 3 is selected as character 2.
void SelectFunctionPlace(QLineEdit& edit, const std::string& text, TextPlace place) {
  // Bytes of the UTF-8 text to characters of the field.
  const auto characters = [&text](std::size_t from, std::size_t count) {
    return static_cast<int>(QString::fromUtf8(text.substr(from, count)).size());
  };
  const int start = characters(0, static_cast<std::size_t>(place.Start));
  const int length =
      characters(static_cast<std::size_t>(place.Start), static_cast<std::size_t>(place.Length));
  edit.setFocus(Qt::OtherFocusReason);
  edit.setSelection(start, length);
}

}  // namespace graph3d
