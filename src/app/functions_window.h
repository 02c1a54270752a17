// "Functions…": a small window beside the view that lists the functions drawn after the
// panel's. Each has a line edit in the function language, its pen beside it, a box that shows
// or hides it, and a button that removes it; "Add" appends one, up to eight functions in all.
// Every change goes at once into the view's options, which the next run takes.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "expression.h"
#include "plot_file.h"
#include "plot_run.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace graph3d {

class FunctionsWindow final : public QWidget {
 public:
  // options must outlive the window.
  FunctionsWindow(PlotOptions& options, QWidget* parent);
  ~FunctionsWindow() override;

  // Appends a function, shown; false when there are already as many as a view draws.
  bool AddFunction(const QString& text);

  // The list as a plot file keeps it, hidden functions too; and the list replaced by one.
  std::vector<ExtraFunctionSetting> Settings() const;
  void SetFunctions(const std::vector<ExtraFunctionSetting>& functions);

  // The line edit of the function a run drew as number `number` (2 for the first after the
  // panel's), if it still holds text; null otherwise: the user has changed it since.
  QLineEdit* EditOfFunction(int number, const std::string& text) const;

 private:
  struct Row {
    QWidget* Line = nullptr;
    QLabel* Number = nullptr;
    QLabel* Pen = nullptr;
    QLineEdit* Edit = nullptr;
    QCheckBox* Shown = nullptr;
    QToolButton* Remove = nullptr;
  };

  void RemoveFunction(QLineEdit* edit);
  // Writes the shown texts into the options and brings numbers, pens and "Add" up to date.
  void Update();

  PlotOptions& options_;
  std::vector<Row> rows_;
  QWidget* list_ = nullptr;
  QPushButton* add_ = nullptr;
};

// Selects the characters of place (bytes of the UTF-8 text) in edit and gives it the focus.
void SelectFunctionPlace(QLineEdit& edit, const std::string& text, TextPlace place);

}  // namespace graph3d
