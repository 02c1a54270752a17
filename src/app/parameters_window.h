// "Parameters…": a small window beside the view with a row for each parameter letter the
// function uses: a slider between two editable limits, the value as a field, and Play, which
// sweeps the value between the limits and back. Every change is a live frame, as turning is;
// "Save Animation…" writes the sweep of one parameter into a GIF or numbered files.
#pragma once

#include <QWidget>
#include <array>
#include <string>

#include "parameters.h"
#include "platform.h"
#include "plot_file.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QTimer;

namespace graph3d {

class ViewWindow;

// The slider's steps from the lower limit to the upper one.
inline constexpr int kSliderSteps = 200;
// Limits a parameter starts with.
inline constexpr double kDefaultLowerLimit = -10.0;
inline constexpr double kDefaultUpperLimit = 10.0;
// Play moves the slider a step this often, in milliseconds.
inline constexpr int kPlayInterval = 40;

class ParametersWindow final : public QWidget {
 public:
  ParametersWindow(ViewWindow& view, Platform& platform);
  ~ParametersWindow() override;

  // Shows the rows of the letters the view's functions use now.
  void FunctionsChanged();

  // Value and limits of each letter the view's functions use or whose value is not 0, as a plot
  // file keeps them.
  std::vector<ParameterSetting> Settings() const;
  // Values and limits from a plot file, read as the fields read them; a text that is not a
  // number there leaves what it would set as it was. No frame is drawn.
  void ApplySettings(const std::vector<ParameterSetting>& settings);

  // "Save Animation…" to the path: a .gif, or a .png or .svg name, numbered where it holds a
  // %d (or %03d ...) and otherwise before its ending. False: the reason is in a box.
  bool SaveAnimationTo(const QString& path);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  struct Row {
    QLabel* Letter = nullptr;
    QSlider* Slider = nullptr;
    QLineEdit* Lower = nullptr;
    QLineEdit* Upper = nullptr;
    QLineEdit* Value = nullptr;
    QPushButton* Play = nullptr;
    QTimer* Timer = nullptr;
    double LowerLimit = kDefaultLowerLimit;
    double UpperLimit = kDefaultUpperLimit;
    int Direction = 1;
  };

  void BuildRow(int index, QGridLayout& grid);
  void SliderMoved(int index, int position);
  void ValueTyped(int index);
  void LimitTyped(int index);
  void PlayStep(int index);
  void SetPlaying(int index, bool playing);
  // The parameter's value becomes value and the view draws a frame.
  void Change(int index, double value);
  // The slider where the value lies between the limits, without moving the value.
  void PlaceSlider(int index);
  void SaveAnimation();

  ViewWindow& view_;
  Platform& platform_;
  std::array<Row, kParameterCount> rows_;
  QLabel* none_ = nullptr;
  QComboBox* animated_ = nullptr;
  QSpinBox* frames_ = nullptr;
  QSpinBox* fps_ = nullptr;
  QPushButton* save_ = nullptr;
};

// A slider's position as a value between the limits: rounded to a short decimal text that reads
// back as exactly the value used, so the field shows what the picture was drawn with.
std::string SliderValueText(double lower, double upper, int position);

}  // namespace graph3d
