// "Start" in the window: the run draws into the view window's buffer, repaints once per curve,
// reports through the boxes, and gives the same picture as the run without any window.
#include <QTimer>
#include <cctype>
#include <utility>

#include "desktop_test_support.h"

namespace graph3d {
namespace {

struct RunCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> fields;  // typed before "Start"
  const char* focused;                                      // holds the cursor; nullptr: none
  int repaints;
  const char* errorBox;  // nullptr: none
  const char* faultBox;  // nullptr: none
  bool white;
};

// A run that ends before its first curve repaints the cleared image once, before its box opens.
const RunCase kRunCases[] = {
    {"defaults", {}, nullptr, 80, nullptr, nullptr, false},
    {"misspelt function",
     {{"EditRov", "exq(-x^2-y^2)"}},
     nullptr,
     1,
     "Chybny vyraz",
     nullptr,
     true},
    {"pole at x = 0", {{"EditRov", "1/x"}}, nullptr, 20, "Dělení nulou", nullptr, false},
    {"equal x limits", {{"EditBoundX2", "-2"}}, nullptr, 1, kErrorLimitsMustDiffer, nullptr, true},
    {"EditX1 = EditX2",
     {{"EditX1", "3"}},
     nullptr,
     1,
     nullptr,
     "Floating point division by zero.",
     true},
    // Curves near the pole leave the image and draw nothing; they are repainted all the same.
    {"pole at y = 0",
     {{"EditRov", "1/y"}, {"EditBoundY1", "-2.05"}},
     nullptr,
     80,
     nullptr,
     nullptr,
     false},
    // Clicking "Start" moves the focus out of EditX2 first: the run sees Y2 = 0.83.
    {"cursor in EditX2", {{"EditX2", "2"}}, "EditX2", 80, nullptr, nullptr, false},
};

void PrintTo(const RunCase& c, std::ostream* out) {
  *out << c.name;
}

class StartTest : public DesktopTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(StartTest, DrawsWhatTheHeadlessRunDraws) {
  const RunCase& c = GetParam();
  // Start from a drawn picture, so a white result shows that the run cleared it.
  Click("Start_Button");
  ASSERT_GT(Census(view.Draw().Image).red, 0);

  ActivatePanel();
  for (const auto& [field, text] : c.fields)
    Edit(field)->setText(QString::fromUtf8(text));
  if (c.focused) Edit(c.focused)->setFocus(Qt::OtherFocusReason);
  PaintCounter paints(view);
  // What the screen shows as each box opens, and whenever the run looks at pending messages,
  // that is after every curve's repaint.
  std::vector<int> wrongAtBoxes;
  platform.onBox = [&] { wrongAtBoxes.push_back(PixelsShownWrong(view)); };
  std::vector<int> wrongAfterCurves;
  QTimer watcher;
  watcher.setInterval(0);
  QObject::connect(&watcher, &QTimer::timeout,
                   [&] { wrongAfterCurves.push_back(PixelsShownWrong(view)); });
  watcher.start();
  Click("Start_Button");
  watcher.stop();

  EXPECT_EQ(paints.count, c.repaints);
  const std::size_t boxes = (c.errorBox ? 1 : 0) + (c.faultBox ? 1 : 0);
  EXPECT_EQ(wrongAtBoxes, std::vector<int>(boxes, 0));
  EXPECT_EQ(wrongAfterCurves, std::vector<int>(wrongAfterCurves.size(), 0));
  if (!c.errorBox && !c.faultBox) {
    EXPECT_GE(wrongAfterCurves.size(), static_cast<std::size_t>(c.repaints));
  }
  const std::vector<QString> errors =
      c.errorBox ? std::vector<QString>{c.errorBox} : std::vector<QString>{};
  const std::vector<QString> faults =
      c.faultBox ? std::vector<QString>{c.faultBox} : std::vector<QString>{};
  EXPECT_EQ(platform.errorBoxes, errors);
  EXPECT_EQ(platform.faultBoxes, faults);
  EXPECT_EQ(IsWhite(view.Draw().Image), c.white);
  if (c.focused) {
    EXPECT_EQ(Edit("EditY2")->text(), "0.83");
  }

  HeadlessRender reference;
  RenderHeadless(reference, FieldTexts());
  EXPECT_TRUE(SameImage(view.Draw().Image, reference.draw.Image));
  std::vector<QString> referenceErrors;
  for (const std::string& error : reference.errors)
    referenceErrors.push_back(QString::fromStdString(error));
  EXPECT_EQ(platform.errorBoxes, referenceErrors);
  if (c.faultBox) {
    EXPECT_EQ(reference.faultBox, c.faultBox);
  }

  EXPECT_EQ(PixelsShownWrong(view), 0);
  EXPECT_EQ(platform.endRequests, 0);
}

INSTANTIATE_TEST_SUITE_P(Panels, StartTest, ::testing::ValuesIn(kRunCases),
                         [](const ::testing::TestParamInfo<RunCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

// Something the user does while the run processes pending messages after its first curve.
enum class Interruption { Exit, CloseView, Start };

struct InterruptCase {
  const char* name;
  Interruption action;
  int repaints;
  int endRequests;
  bool viewVisible;
  // The headless run stops at this look at pending messages; -1 runs it through; 0: no
  // reference picture.
  int referenceRounds;
};

const InterruptCase kInterruptCases[] = {
    // The run stops drawing at once: one curve.
    {"Exit", Interruption::Exit, 1, 1, false, 1},
    // The program ends after the run, which draws all 80 curves; a hidden window is not
    // painted.
    {"CloseView", Interruption::CloseView, 1, 1, false, -1},
    // A nested run on the same state draws its 80 curves; the outer one then finds x past
    // its bound and draws the 40 curves of the second family.
    {"SecondStart", Interruption::Start, 1 + 80 + 40, 0, true, 0},
};

void PrintTo(const InterruptCase& c, std::ostream* out) {
  *out << c.name;
}

class InterruptTest : public DesktopTest, public ::testing::WithParamInterface<InterruptCase> {
 protected:
  void Interrupt(Interruption action) {
    switch (action) {
      case Interruption::Exit:
        Click("Exit_Button");
        break;
      case Interruption::CloseView:
        view.close();
        break;
      case Interruption::Start:
        Click("Start_Button");
        break;
    }
  }
};

TEST_P(InterruptTest, EventsAreHandledBetweenCurves) {
  const InterruptCase& c = GetParam();
  // A zero timer fires at the run's first look at pending messages, not before the click.
  QTimer::singleShot(0, &panel, [this, &c] { Interrupt(c.action); });
  PaintCounter paints(view);
  Click("Start_Button");

  EXPECT_EQ(paints.count, c.repaints);
  EXPECT_EQ(platform.endRequests, c.endRequests);
  EXPECT_EQ(view.isVisible(), c.viewVisible);
  EXPECT_TRUE(platform.errorBoxes.empty());
  EXPECT_TRUE(platform.faultBoxes.empty());
  if (c.referenceRounds != 0) {
    HeadlessRender reference;
    RenderHeadless(reference, FieldTexts(), c.referenceRounds);
    EXPECT_TRUE(SameImage(view.Draw().Image, reference.draw.Image));
  }
}

INSTANTIATE_TEST_SUITE_P(DuringARun, InterruptTest, ::testing::ValuesIn(kInterruptCases),
                         [](const ::testing::TestParamInfo<InterruptCase>& info) {
                           return std::string(info.param.name);
                         });

// After "Exit" nothing more runs, even a click already queued behind it.
TEST_F(DesktopTest, NothingRunsAfterExit) {
  Click("Exit_Button");
  EXPECT_FALSE(view.isVisible());
  EXPECT_EQ(platform.endRequests, 1);
  PaintCounter paints(view);
  Click("Start_Button");
  EXPECT_EQ(paints.count, 0);
  EXPECT_TRUE(IsWhite(view.Draw().Image));
}

}  // namespace
}  // namespace graph3d
