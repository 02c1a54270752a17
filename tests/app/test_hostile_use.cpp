// The panel used carelessly or with intent: clicks on "Start" coming faster than runs end,
// and texts longer than an edit field holds by default.
#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>

#include "desktop_test_support.h"

namespace graph3d {
namespace {

// An auto-clicker on "Start": each click is a press and a release posted to the button, so it
// arrives when the run in progress processes its pending messages, as a real click does; each
// release posts the next click until all have been delivered.
class ClickFlood final : public QObject {
 public:
  ClickFlood(QPushButton& button, const TControl_Panel& panel, int clicks)
      : button_(button), panel_(panel), remaining_(clicks) {
    button_.installEventFilter(this);
  }
  ~ClickFlood() override { button_.removeEventFilter(this); }

  void PostClick() {
    const QPointF inside(button_.width() / 2.0, button_.height() / 2.0);
    const QPointF global = button_.mapToGlobal(inside);
    QCoreApplication::postEvent(
        &button_, new QMouseEvent(QEvent::MouseButtonPress, inside, global, Qt::LeftButton,
                                  Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(
        &button_, new QMouseEvent(QEvent::MouseButtonRelease, inside, global, Qt::LeftButton,
                                  Qt::NoButton, Qt::NoModifier));
  }

  int Remaining() const { return remaining_; }
  int DeepestRuns() const { return deepest_; }
  // The frame address at the first release that found this many runs in progress.
  std::map<int, std::uintptr_t> stackAtRuns;
  std::uintptr_t lowestStack = UINTPTR_MAX;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease && remaining_ > 0) {
      const int runs = panel_.RunsInProgress();
      deepest_ = std::max(deepest_, runs);
      const auto stack = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
      stackAtRuns.try_emplace(runs, stack);
      lowestStack = std::min(lowestStack, stack);
      if (--remaining_ > 0) PostClick();
    }
    return false;
  }

 private:
  QPushButton& button_;
  const TControl_Panel& panel_;
  int remaining_;
  int deepest_ = 0;
};

struct FloodCase {
  const char* name;
  const char* function;
  const char* faultBox;  // shown by every run; nullptr: none
};

const FloodCase kFloodCases[] = {
    {"whole mesh", "sin(x)*cos(y)", nullptr},
    // Every run faults part way through the curves of constant x; the run it was nested in
    // then faults at its next curve, so the nesting falls and climbs again.
    {"each run faults", "exp(1000*x)", "Floating point overflow."},
};

void PrintTo(const FloodCase& c, std::ostream* out) {
  *out << c.name;
}

class ClickFloodTest : public DesktopTest, public ::testing::WithParamInterface<FloodCase> {};

// Unbounded, 3,000 nested runs need twice the default 8 MiB stack, three times with the
// sanitizers.
TEST_P(ClickFloodTest, ProgramSurvivesWithThePictureOfOneRun) {
  const FloodCase& c = GetParam();
  constexpr int kClicks = 3000;
  constexpr std::uintptr_t kDefaultStack = 8u << 20;
  Edit("EditRov")->setText(QString::fromUtf8(c.function));
  ClickFlood flood(*Button("Start_Button"), panel, kClicks);
  flood.PostClick();
  for (int round = 0; round < 100 && flood.Remaining() > 0; ++round)
    QCoreApplication::processEvents();

  ASSERT_EQ(flood.Remaining(), 0);
  EXPECT_EQ(flood.DeepestRuns(), TControl_Panel::kMaxNestedRuns);
  EXPECT_EQ(panel.RunsInProgress(), 0);
  const std::uintptr_t perRun = flood.stackAtRuns.at(1) - flood.stackAtRuns.at(2);
  const std::uintptr_t deepest = flood.stackAtRuns.at(0) - flood.lowestStack;
  RecordProperty("stack_bytes_per_nested_run", static_cast<int>(perRun));
  EXPECT_LE(deepest, kDefaultStack / 8) << perRun << " bytes per run";

  HeadlessRender reference;
  RenderHeadless(reference, FieldTexts());
  EXPECT_TRUE(SameImage(view.Draw().Image, reference.draw.Image));
  EXPECT_GT(Census(view.Draw().Image).red, 0);
  EXPECT_TRUE(platform.errorBoxes.empty());
  if (c.faultBox) {
    ASSERT_FALSE(platform.faultBoxes.empty());
    EXPECT_EQ(reference.faultBox, c.faultBox);
    for (const QString& box : platform.faultBoxes)
      EXPECT_EQ(box, c.faultBox);
  } else {
    EXPECT_TRUE(platform.faultBoxes.empty());
  }
  EXPECT_EQ(PixelsShownWrong(view), 0);
}

INSTANTIATE_TEST_SUITE_P(Start, ClickFloodTest, ::testing::ValuesIn(kFloodCases),
                         [](const ::testing::TestParamInfo<FloodCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

// Past Qt's default limit of 32,767 characters: each long text reads like the short one.
// EditY2 takes no input; SetY2 writes it.
struct LongTextCase {
  const char* field;
  std::string pasted;
  const char* reading;
};

std::string Zeros() {
  return std::string(40000, '0');
}

const LongTextCase kLongTexts[] = {
    {"EditRov", "x^2+" + Zeros() + "+y", "x^2+y"},
    {"EditX1", "-" + Zeros() + "3", "-3"},
    {"EditX2", Zeros() + "2", "2"},
    {"EditY1", "-" + Zeros() + "2.25", "-2.25"},
    {"EditBoundX1", "-" + Zeros() + "1", "-1"},
    {"EditBoundX2", Zeros() + "1.5", "1.5"},
    {"EditBoundY1", "-" + Zeros() + "1", "-1"},
    {"EditBoundY2", Zeros() + "1.5", "1.5"},
    {"EditAlfa", Zeros() + "60", "60"},
    {"EditBeta", Zeros() + "45", "45"},
    {"EditD", Zeros() + "9", "9"},
};

std::string* FieldOf(PanelTexts& texts, const std::string& field) {
  const std::pair<const char*, std::string*> fields[] = {{"EditX1", &texts.X1},
                                                         {"EditX2", &texts.X2},
                                                         {"EditY1", &texts.Y1},
                                                         {"EditY2", &texts.Y2},
                                                         {"EditBoundX1", &texts.BoundX1},
                                                         {"EditBoundX2", &texts.BoundX2},
                                                         {"EditBoundY1", &texts.BoundY1},
                                                         {"EditBoundY2", &texts.BoundY2},
                                                         {"EditAlfa", &texts.Alfa},
                                                         {"EditBeta", &texts.Beta},
                                                         {"EditD", &texts.D},
                                                         {"EditRov", &texts.Rov}};
  for (const auto& [name, text] : fields)
    if (field == name) return text;
  return nullptr;
}

TEST_F(DesktopTest, EveryFieldKeepsAPastedTextWhole) {
  ActivatePanel();
  for (const LongTextCase& c : kLongTexts) {
    SCOPED_TRACE(c.field);
    QLineEdit* field = Edit(c.field);
    const QString original = field->text();
    QGuiApplication::clipboard()->setText(QString::fromStdString(c.pasted));
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(field->text().size(), static_cast<qsizetype>(c.pasted.size()));
    Click("Start_Button");

    // The run read the whole text: the picture is the short text's.
    PanelTexts texts = FieldTexts();
    std::string* text = FieldOf(texts, c.field);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(*text, c.pasted);
    *text = c.reading;
    HeadlessRender reference;
    RenderHeadless(reference, texts);
    EXPECT_TRUE(reference.errors.empty());
    EXPECT_TRUE(SameImage(view.Draw().Image, reference.draw.Image));
    field->setText(original);
  }
  EXPECT_TRUE(platform.errorBoxes.empty());
  EXPECT_TRUE(platform.faultBoxes.empty());
}

}  // namespace
}  // namespace graph3d
