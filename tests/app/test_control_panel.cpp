// The two windows after start-up, the panel's focus order, and the aspect rule on leaving a
// field.
#include <QFontMetrics>
#include <QLabel>
#include <cctype>

#include "desktop_test_support.h"

namespace graph3d {
namespace {

// Picks the Qt class a control must have, and with it the text getter and the font size expected
// in the start-up test.
enum class Kind { Button, Label, Edit };

// One expected control. The name is the Qt object name by which findChild looks it up, and the
// geometry is relative to the control's parent, as QWidget::geometry() reports it.
struct ControlCase {
  Kind kind;
  const char* name;
  QRect geometry;
  const char* text;
};

// The rows don't give the tab order: EditY2 stands here among the edits although Tab skips it.
// That order has its own list in the tab test.
const ControlCase kControls[] = {
    {Kind::Button, "Start_Button", {371, 33, 39, 20}, "Start"},
    {Kind::Label, "StaticText14", {143, 7, 39, 20}, "Scale"},
    {Kind::Label, "StaticText15", {143, 33, 20, 20}, "x ="},
    {Kind::Label, "StaticText16", {143, 59, 21, 20}, "y ="},
    {Kind::Edit, "EditX1", {163, 33, 39, 21}, "-3"},
    {Kind::Edit, "EditX2", {208, 33, 40, 21}, "3"},
    {Kind::Edit, "EditY1", {163, 59, 39, 21}, "-2.5"},
    {Kind::Edit, "EditY2", {208, 59, 40, 21}, "1.5"},
    {Kind::Button, "Exit_Button", {371, 59, 39, 20}, "Exit"},
    {Kind::Label, "StaticText1", {254, 7, 87, 20}, "Function limits"},
    {Kind::Edit, "EditBoundX1", {280, 33, 39, 21}, "-2"},
    {Kind::Edit, "EditBoundX2", {325, 33, 40, 21}, "2"},
    {Kind::Edit, "EditBoundY1", {280, 59, 39, 21}, "-2"},
    {Kind::Edit, "EditBoundY2", {325, 59, 40, 21}, "2"},
    {Kind::Label, "StaticText2", {254, 33, 20, 20}, "x ="},
    {Kind::Label, "StaticText3", {254, 59, 21, 20}, "y ="},
    {Kind::Edit, "EditRov", {208, 85, 202, 21}, "exp(-x^2-y^2)"},
    {Kind::Label, "StaticText4", {167, 85, 38, 20}, "f(x,y)="},
    {Kind::Label, "StaticText10", {12, 7, 76, 20}, "Perspective"},
    {Kind::Label, "StaticText5", {5, 33, 93, 20}, "Horizont. angle"},
    {Kind::Label, "StaticText6", {5, 59, 86, 20}, "Vertical angle"},
    {Kind::Edit, "EditAlfa", {96, 33, 40, 21}, "30"},
    {Kind::Edit, "EditBeta", {96, 59, 40, 21}, "30"},
    {Kind::Label, "StaticText7", {5, 85, 72, 20}, "Center Dist."},
    {Kind::Edit, "EditD", {96, 85, 40, 21}, "7"},
};

// Call this only once the control's class is known to match the kind. qobject_cast gives null on a
// mismatch, and the result is dereferenced at once.
QString ShownText(QWidget* control, Kind kind) {
  switch (kind) {
    case Kind::Button:
      return qobject_cast<QPushButton*>(control)->text();
    case Kind::Label:
      return qobject_cast<QLabel*>(control)->text();
    case Kind::Edit:
      return qobject_cast<QLineEdit*>(control)->text();
  }
  // Each enumerator returns above; this covers a value outside the enum.
  return {};
}

using StartUpTest = DesktopTest;

TEST_F(StartUpTest, PanelHoldsEveryControlWithItsDefaults) {
  EXPECT_EQ(panel.windowTitle(), "Control Panel");
  EXPECT_EQ(panel.pos(), QPoint(52, 3));
  EXPECT_TRUE(panel.isVisible());

  for (const ControlCase& c : kControls) {
    SCOPED_TRACE(c.name);
    QWidget* control = panel.findChild<QWidget*>(QString::fromUtf8(c.name));
    // Fatal, because the lines below dereference the control. It ends the whole test, so later
    // rows go unchecked after a missing control.
    ASSERT_NE(control, nullptr);
    const bool kindMatches = c.kind == Kind::Button ? qobject_cast<QPushButton*>(control) != nullptr
                             : c.kind == Kind::Label ? qobject_cast<QLabel*>(control) != nullptr
                                                     : qobject_cast<QLineEdit*>(control) != nullptr;
    // Fatal as well: it guards the casts in ShownText.
    ASSERT_TRUE(kindMatches);
    EXPECT_EQ(control->geometry(), c.geometry);
    EXPECT_EQ(ShownText(control, c.kind), QString::fromUtf8(c.text));
    // Wrapping the name in std::string compares characters; two const char pointers would compare
    // addresses. EditY2 alone starts disabled.
    EXPECT_EQ(control->isEnabled(), std::string(c.name) != "EditY2");
    EXPECT_EQ(control->font().pixelSize(), c.kind == Kind::Label ? 15 : 10);
    if (c.kind == Kind::Label) {
      EXPECT_EQ(control->focusPolicy(), Qt::NoFocus);
      // The stand-in font must not cut a caption off.
      EXPECT_LE(QFontMetrics(control->font()).horizontalAdvance(c.text), c.geometry.width());
    }
  }
}

TEST_F(StartUpTest, ViewWindowIsTheWhiteImage) {
  EXPECT_EQ(view.windowTitle(), "Central Projection of z=f(x,y)");
  // The window, its menu bar above the view.
  EXPECT_EQ(view.window()->pos(), QPoint(50, 150));
  // These sizes give the ratio 500/750 = 2/3 on which the expected top edges in kLeaveCases rest.
  EXPECT_EQ(view.size(), QSize(750, 500));
  EXPECT_TRUE(view.isVisible());

  const ImageBuffer& image = view.Draw().Image;
  EXPECT_EQ(image.Width(), 750);
  EXPECT_EQ(image.Height(), 500);
  EXPECT_TRUE(IsWhite(image));
  EXPECT_EQ(PixelsShownWrong(view), 0);
}

TEST_F(StartUpTest, TabVisitsTheFieldsInCreationOrderSkippingEditY2) {
  ActivatePanel();
  // Fixes the starting point. The first Tab must then reach EditX1, and the thirteenth must come
  // back to this button, which shows that the cycle closes.
  Button("Start_Button")->setFocus(Qt::OtherFocusReason);
  const std::vector<QString> expected = {"EditX1",      "EditX2",      "EditY1",      "Exit_Button",
                                         "EditBoundX1", "EditBoundX2", "EditBoundY1", "EditBoundY2",
                                         "EditRov",     "EditAlfa",    "EditBeta",    "EditD",
                                         "Start_Button"};
  std::vector<QString> visited;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited.push_back(QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                  : QString());
  }
  EXPECT_EQ(visited, expected);
}

TEST_F(StartUpTest, ClosingThePanelOnlyHidesIt) {
  // The panel is closed first, while the count of end requests is still zero, so the single
  // request counted at the end can come only from closing the view.
  panel.close();
  QCoreApplication::processEvents();
  EXPECT_FALSE(panel.isVisible());
  EXPECT_TRUE(view.isVisible());
  EXPECT_EQ(platform.endRequests, 0);

  view.close();
  EXPECT_EQ(platform.endRequests, 1);
}

// Leaving a field with Tab; the top edge follows from the window fields and the view
// window's client size.
struct LeaveCase {
  const char* name;
  const char* field;
  const char* text;  // typed before leaving; nullptr keeps the default
  int viewWidth;
  // Compared as exact text, so the decimals matter: "1.50" means the field was rewritten on
  // leaving, while "1.5" is the untouched default.
  const char* expectedY2;
  const char* expectedFault;  // nullptr: none
};

// The expected top edge is Y1 + (X2 - X1) * height / width, with two decimals. With the defaults,
// -2.5 + 6 * 500 / 750 = 1.50; with X2 = 2, -2.5 + 5 * 500 / 750 = 0.83; at width 600, -2.5 + 6 *
// 500 / 600 = 2.50. X2 below X1 makes the span negative: -2.5 - 3 * 500 / 750 = -4.50. The 1e400
// row expects a fault box and an unchanged field.
const LeaveCase kLeaveCases[] = {
    {"EditX1 with the defaults", "EditX1", nullptr, 750, "1.50", nullptr},
    {"EditX2 = 2", "EditX2", "2", 750, "0.83", nullptr},
    {"EditY1 = 0", "EditY1", "0", 750, "4.00", nullptr},
    {"EditX2 = EditX1 gives Y1", "EditX2", "-3", 750, "-2.50", nullptr},
    {"EditX2 < EditX1 goes below Y1", "EditX2", "-6", 750, "-4.50", nullptr},
    {"EditBoundX1 reads the window fields alone", "EditBoundX1", "-1", 750, "1.50", nullptr},
    {"EditBoundX2 is not watched", "EditBoundX2", "5", 750, "1.5", nullptr},
    {"EditBoundY2 is not watched", "EditBoundY2", "5", 750, "1.5", nullptr},
    {"EditRov is not watched", "EditRov", "x", 750, "1.5", nullptr},
    {"a narrower view window", "EditX1", nullptr, 600, "2.50", nullptr},
    {"a number too large for a double", "EditX1", "1e400", 750, "1.5", "Floating point overflow."},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LeaveCase. Without it, a failure would print the parameter as raw bytes.
void PrintTo(const LeaveCase& c, std::ostream* out) {
  *out << c.name;
}

class LeaveFieldTest : public DesktopTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeaveFieldTest, TopEdgeFollowsTheWindowFields) {
  const LeaveCase& c = GetParam();
  // The resize comes before any field is left, since the rule reads the view's size at that
  // moment. Only the width varies; the height is kept.
  if (c.viewWidth != view.width()) {
    view.resize(c.viewWidth, view.height());
    QCoreApplication::processEvents();
    ASSERT_EQ(view.width(), c.viewWidth);
  }
  ActivatePanel();
  QLineEdit* field = Edit(c.field);
  if (c.text) field->setText(QString::fromUtf8(c.text));
  field->setFocus(Qt::OtherFocusReason);
  // The field must really hold the focus before Tab and have lost it afterwards; otherwise an
  // unchanged "1.5" could pass without the field ever being left.
  ASSERT_EQ(QApplication::focusWidget(), field);
  QTest::keyClick(field, Qt::Key_Tab);
  ASSERT_NE(QApplication::focusWidget(), field);

  EXPECT_EQ(Edit("EditY2")->text(), c.expectedY2);
  EXPECT_TRUE(platform.errorBoxes.empty());
  // Comparing the whole list also checks the count: exactly one fault box where a fault is
  // expected, and none elsewhere.
  const std::vector<QString> faults =
      c.expectedFault ? std::vector<QString>{c.expectedFault} : std::vector<QString>{};
  EXPECT_EQ(platform.faultBoxes, faults);
}

INSTANTIATE_TEST_SUITE_P(Fields, LeaveFieldTest, ::testing::ValuesIn(kLeaveCases),
                         [](const ::testing::TestParamInfo<LeaveCase>& info) {
                           // GoogleTest allows only letters, digits and underscores in these names
                           // and requires them to be unique. "EditX2 = 2" becomes "EditX22", so a
                           // new row must still differ from the others once its spaces and signs
                           // are dropped.
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

}  // namespace
}  // namespace graph3d
