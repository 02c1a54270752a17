// The parameters window: its rows follow the function, and each way of changing a value (a
// slider dragged, a value typed, Play) draws the frame a headless render of that value draws.
#include <QComboBox>
#include <QImageReader>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>

#include "desktop_test_support.h"
#include "live_view.h"
#include "number_text.h"
#include "parameters_window.h"

namespace graph3d {
namespace {

class ParametersWindowTest : public DesktopTest {
 protected:
  // Opens the window as a user does, by its shortcut on the view.
  ParametersWindow& Open(const char* function) {
    Edit("EditRov")->setText(QString::fromUtf8(function));
    view.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
    QTest::keyClick(&view, Qt::Key_P);
    auto* window = view.findChild<ParametersWindow*>(QStringLiteral("ParametersWindow"));
    EXPECT_NE(window, nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    return *window;
  }

  template <class Widget>
  Widget* Part(ParametersWindow& window, const QString& name) {
    auto* part = window.findChild<Widget*>(name);
    EXPECT_NE(part, nullptr) << name.toStdString();
    return part;
  }

  void DrawFrames() {
    for (int turn = 0; turn < 100 && view.Live().FramePending(); ++turn)
      QCoreApplication::processEvents();
    EXPECT_FALSE(view.Live().FramePending());
  }

  // The headless render of the panel's texts with these parameter values.
  std::unique_ptr<TDraw3D> Rendered(const ParameterValues& values) {
    RenderOptions options;
    options.Plot.Parameters = values;
    auto draw = std::make_unique<TDraw3D>();
    const RenderOutcome outcome = Render(*draw, FieldTexts(), options);
    EXPECT_EQ(outcome.Text, "");
    return draw;
  }

  // The value a row's field shows, read as the frame read it.
  double ShownValue(ParametersWindow& window, const char* letter) {
    return ParseNumber(
               Part<QLineEdit>(window, QString::fromUtf8(letter) + "Value")->text().toStdString())
        .Value;
  }

  void TypeInto(QLineEdit* field, const char* text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QString::fromUtf8(text));
    QTest::keyClick(field, Qt::Key_Return);
  }

  // The centre of the slider's handle, as the style draws it.
  static QPoint Handle(QSlider& slider) {
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.orientation = slider.orientation();
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    option.sliderPosition = slider.sliderPosition();
    option.sliderValue = slider.value();
    option.subControls = QStyle::SC_All;
    return slider.style()
        ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider)
        .center();
  }
};

TEST_F(ParametersWindowTest, RowsForTheLettersTheFunctionUses) {
  ParametersWindow& window = Open("sin(k*x)*cos(t*y)+sqrt(abs(x))");
  const struct Shown {
    const char* letter;
    bool visible;
  } rows[] = {{"k", true}, {"t", true}, {"r", false}, {"s", false}, {"n", false}};
  for (const Shown& row : rows) {
    SCOPED_TRACE(row.letter);
    EXPECT_EQ(Part<QSlider>(window, QString::fromUtf8(row.letter) + "Slider")->isVisible(),
              row.visible);
  }
  auto* animated = Part<QComboBox>(window, "AnimatedParameter");
  EXPECT_EQ(animated->count(), 2);
  EXPECT_EQ(animated->itemText(1), "t");

  // Typing in the panel's function field changes the rows at once.
  Edit("EditRov")->setText("n*x");
  EXPECT_FALSE(Part<QSlider>(window, "kSlider")->isVisible());
  EXPECT_TRUE(Part<QSlider>(window, "nSlider")->isVisible());
  Edit("EditRov")->setText("x*exq(k)");
  EXPECT_FALSE(Part<QSlider>(window, "kSlider")->isVisible());
  EXPECT_FALSE(Part<QPushButton>(window, "SaveAnimation")->isEnabled());
}

// The slider dragged with the mouse, a step at a time: each frame is the render of the value its
// field shows.
TEST_F(ParametersWindowTest, ADraggedSliderDrawsTheRenderOfItsValue) {
  ParametersWindow& window = Open("sin(k*x)*cos(y)");
  Click("Start_Button");
  auto* slider = Part<QSlider>(window, "kSlider");
  EXPECT_EQ(slider->value(), kSliderSteps / 2);  // k = 0 between -10 and 10
  const QPoint from = Handle(*slider);
  QTest::mousePress(slider, Qt::LeftButton, {}, from);
  for (const int dx : {3, 9, 17}) {
    SCOPED_TRACE(dx);
    QTest::mouseMove(slider, from + QPoint(dx, 0));
    DrawFrames();
    const double k = ShownValue(window, "k");
    EXPECT_GT(k, 0.0);
    EXPECT_EQ(view.ViewOptions().Parameters[0], k);
    EXPECT_TRUE(SameImage(view.Draw().Image, Rendered({k, 0, 0, 0, 0})->Image));
    EXPECT_EQ(PixelsShownWrong(view), 0);
  }
  QTest::mouseRelease(slider, Qt::LeftButton, {}, from + QPoint(17, 0));
  // Start draws the same value.
  const ParameterValues values = view.ViewOptions().Parameters;
  Click("Start_Button");
  EXPECT_TRUE(SameImage(view.Draw().Image, Rendered(values)->Image));
  EXPECT_TRUE(platform.errorBoxes.empty());
}

TEST_F(ParametersWindowTest, TypedValuesAndLimits) {
  ParametersWindow& window = Open("x*y*r/4+s");
  auto* slider = Part<QSlider>(window, "rSlider");
  TypeInto(Part<QLineEdit>(window, "rValue"), "2.5");
  DrawFrames();
  EXPECT_TRUE(SameImage(view.Draw().Image, Rendered({0, 0, 2.5, 0, 0})->Image));
  EXPECT_EQ(slider->value(), 125);

  // New limits move the slider, not the value; equal limits are refused.
  TypeInto(Part<QLineEdit>(window, "rLower"), "0");
  TypeInto(Part<QLineEdit>(window, "rUpper"), "5");
  EXPECT_EQ(slider->value(), 100);
  EXPECT_EQ(view.ViewOptions().Parameters[2], 2.5);
  TypeInto(Part<QLineEdit>(window, "rUpper"), "0");
  EXPECT_EQ(Part<QLineEdit>(window, "rUpper")->text(), "5");

  // The keys move the slider too; its ends are the limits exactly.
  slider->setFocus();
  QTest::keyClick(slider, Qt::Key_End);
  DrawFrames();
  EXPECT_EQ(Part<QLineEdit>(window, "rValue")->text(), "5");
  QTest::keyClick(slider, Qt::Key_Left);
  DrawFrames();
  EXPECT_EQ(Part<QLineEdit>(window, "rValue")->text(), "4.975");
  EXPECT_TRUE(SameImage(view.Draw().Image, Rendered({0, 0, 4.975, 0, 0})->Image));

  // A value past the limits is drawn as typed, the slider at its end; a text read as a field.
  TypeInto(Part<QLineEdit>(window, "sValue"), "-12,5");
  DrawFrames();
  EXPECT_EQ(view.ViewOptions().Parameters[3], 12.0);
  EXPECT_EQ(Part<QSlider>(window, "sSlider")->value(), kSliderSteps);
  EXPECT_TRUE(SameImage(view.Draw().Image, Rendered({0, 0, 4.975, 12, 0})->Image));
}

TEST_F(ParametersWindowTest, AnErrorStaysInTheTitleUntilTheNextGoodFrame) {
  ParametersWindow& window = Open("sqrt(n)*x");
  const QString title = view.windowTitle();
  TypeInto(Part<QLineEdit>(window, "nValue"), "1");
  DrawFrames();
  const ImageBuffer good = view.Draw().Image;
  TypeInto(Part<QLineEdit>(window, "nValue"), "-1");
  DrawFrames();
  EXPECT_EQ(view.windowTitle(), title + QString::fromUtf8(" \u2014 Záporný argument odmocniny"));
  EXPECT_TRUE(SameImage(view.Draw().Image, good));
  TypeInto(Part<QLineEdit>(window, "nValue"), "2");
  DrawFrames();
  EXPECT_EQ(view.windowTitle(), title);
  EXPECT_TRUE(SameImage(view.Draw().Image, Rendered({0, 0, 0, 0, 2})->Image));
  EXPECT_TRUE(platform.errorBoxes.empty());
}

// Play moves the value back and forth between the limits until Pause.
TEST_F(ParametersWindowTest, PlaySweepsBetweenTheLimits) {
  ParametersWindow& window = Open("t*x");
  TypeInto(Part<QLineEdit>(window, "tLower"), "0");
  TypeInto(Part<QLineEdit>(window, "tUpper"), "0.02");
  TypeInto(Part<QLineEdit>(window, "tValue"), "0.0195");
  auto* play = Part<QPushButton>(window, "tPlay");
  auto* slider = Part<QSlider>(window, "tSlider");
  QTest::mouseClick(play, Qt::LeftButton);
  EXPECT_EQ(play->text(), "Pause");
  // Up to the end, then back.
  QTRY_COMPARE_WITH_TIMEOUT(slider->value(), kSliderSteps, 60000);
  QTRY_VERIFY_WITH_TIMEOUT(slider->value() < kSliderSteps - 2, 60000);
  QTest::mouseClick(play, Qt::LeftButton);
  EXPECT_EQ(play->text(), "Play");
  DrawFrames();
  const int stopped = slider->value();
  QTest::qWait(3 * kPlayInterval);
  EXPECT_EQ(slider->value(), stopped);
  EXPECT_TRUE(SameImage(view.Draw().Image, Rendered({0, ShownValue(window, "t"), 0, 0, 0})->Image));
}

TEST_F(ParametersWindowTest, SaveAnimationWritesTheSweep) {
  ParametersWindow& window = Open("sin(k*x)+t*y");
  TypeInto(Part<QLineEdit>(window, "tValue"), "0.5");
  TypeInto(Part<QLineEdit>(window, "kLower"), "1");
  TypeInto(Part<QLineEdit>(window, "kUpper"), "2");
  Part<QSpinBox>(window, "AnimationFrames")->setValue(3);
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  platform.animationPath = folder.filePath("sweep.gif");
  QTest::mouseClick(Part<QPushButton>(window, "SaveAnimation"), Qt::LeftButton);
  EXPECT_TRUE(platform.warningBoxes.empty());
  QImageReader reader(platform.animationPath, "gif");
  EXPECT_EQ(reader.imageCount(), 3);
  for (const double k : {1.0, 1.5, 2.0}) {
    SCOPED_TRACE(k);
    const QImage frame = reader.read().convertToFormat(QImage::Format_BGR888);
    const std::unique_ptr<TDraw3D> expected = Rendered({k, 0.5, 0, 0, 0});
    ASSERT_EQ(frame.width(), expected->Image.Width());
    for (int y = 0; y < frame.height(); ++y)
      ASSERT_EQ(std::memcmp(frame.constScanLine(y), expected->Image.ScanLine(y), 3 * frame.width()),
                0)
          << "row " << y;
  }

  // A plain PNG name is numbered before its ending.
  platform.animationPath = folder.filePath("still.png");
  QTest::mouseClick(Part<QPushButton>(window, "SaveAnimation"), Qt::LeftButton);
  for (const char* name : {"still-001.png", "still-002.png", "still-003.png"})
    EXPECT_TRUE(QFile::exists(folder.filePath(name))) << name;

  // A failing frame: its text, which frame, and what was written.
  Edit("EditRov")->setText("sqrt(k)*x");
  TypeInto(Part<QLineEdit>(window, "kLower"), "1");
  TypeInto(Part<QLineEdit>(window, "kUpper"), "-1");
  platform.animationPath = folder.filePath("failing.gif");
  QTest::mouseClick(Part<QPushButton>(window, "SaveAnimation"), Qt::LeftButton);
  ASSERT_EQ(platform.warningBoxes.size(), 1u);
  EXPECT_EQ(platform.warningBoxes[0].toStdString(),
            "Save Animation: Záporný argument odmocniny\nat frame 3 of 3, k=-1. 2 of 3 frames "
            "are written.");
  EXPECT_EQ(QImageReader(platform.animationPath, "gif").imageCount(), 2);
}

}  // namespace
}  // namespace graph3d
