// The "Error" box explains itself: its text as before, the English sentence beneath it, and,
// once it is closed, the failing characters selected in the function field. The view window's
// "Function Language…" shows the account of the language.
#include <QAction>
#include <QMenu>

#include "desktop_test_support.h"
#include "error_report.h"

namespace graph3d {
namespace {

class ErrorBoxTest : public DesktopTest {
 protected:
  // Types the fields into the active panel and clicks "Start", as a user does.
  void Start(const std::vector<std::pair<const char*, const char*>>& fields) {
    ActivatePanel();
    for (const auto& [field, text] : fields)
      Edit(field)->setText(QString::fromUtf8(text));
    Click("Start_Button");
  }

  // The same texts through the core's render: what the window explains must be what the core
  // says of that run.
  std::string HeadlessExplanation() {
    auto draw = std::make_unique<TDraw3D>();
    const RenderOutcome outcome = Render(*draw, FieldTexts());
    EXPECT_EQ(outcome.Ending, RenderEnding::kError);
    return ExplainError(outcome.Report);
  }
};

TEST_F(ErrorBoxTest, ExplainsTheFunctionsErrorAndSelectsWhereItArose) {
  struct Case {
    const char* function;
    const char* errorBox;
    const char* selected;
    int selectionStart;  // in characters of the field
  };
  const Case cases[] = {
      {"exq(-x^2-y^2)", "Chybny vyraz", "exq", 0},
      {"x*-y", "Chybny vyraz", "*-", 1},
      {"2*x+ä", "Chybny vyraz", "ä", 4},  // one character of two bytes
      {"x+1..2", "Chybne cislo", "1..2", 2},
      {"1/x", "Dělení nulou", "/", 1},
      {"sin(x)+sqrt(y)", "Záporný argument odmocniny", "sqrt", 7},
      {"(x)(y)", "Chybný výraz", "y", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    platform.errorBoxes.clear();
    platform.errorInformativeTexts.clear();
    Start({{"EditRov", c.function}});

    ASSERT_EQ(platform.errorBoxes, std::vector<QString>{QString::fromUtf8(c.errorBox)});
    ASSERT_EQ(platform.errorInformativeTexts.size(), 1u);
    EXPECT_EQ(platform.errorInformativeTexts[0].toStdString(), HeadlessExplanation());
    QLineEdit* function = Edit("EditRov");
    EXPECT_TRUE(function->hasFocus());
    EXPECT_EQ(function->selectedText(), QString::fromUtf8(c.selected));
    EXPECT_EQ(function->selectionStart(), c.selectionStart);
    EXPECT_EQ(function->text(), QString::fromUtf8(c.function));
  }
}

TEST_F(ErrorBoxTest, TheSentenceSaysWhatWhereAndAtWhichPoint) {
  Start({{"EditRov", "exq(-x^2-y^2)"}});
  ASSERT_EQ(platform.errorInformativeTexts.size(), 1u);
  EXPECT_EQ(platform.errorInformativeTexts[0],
            "Bad expression in 'exq(-x^2-y^2)': a name the language does not know, at \"exq\" "
            "(character 1).");

  // The first grid point: y = -2 is not within the square root's domain.
  platform.errorInformativeTexts.clear();
  Start({{"EditRov", "sqrt(y)"}});
  ASSERT_EQ(platform.errorInformativeTexts.size(), 1u);
  EXPECT_EQ(platform.errorInformativeTexts[0],
            "Negative argument of the square root in 'sqrt(y)' at x = -2, y = -2: a negative "
            "argument, at \"sqrt\" (character 1).");
}

// Typed on while the box was open, the field no longer holds the failing text: nothing in it
// is selected, and the typed text stays as it is.
TEST_F(ErrorBoxTest, AFieldTypedOnMeanwhileIsLeftAlone) {
  platform.whileErrorBoxOpen = [this] { Edit("EditRov")->setText("sin(x)"); };
  Start({{"EditRov", "exq(x)"}});
  ASSERT_EQ(platform.errorBoxes.size(), 1u);
  QLineEdit* function = Edit("EditRov");
  EXPECT_EQ(function->text(), "sin(x)");
  EXPECT_FALSE(function->hasSelectedText());
  EXPECT_FALSE(function->hasFocus());
}

TEST_F(ErrorBoxTest, RefusedLimitsShowTheValuesRead) {
  Start({{"EditBoundX1", "-2,5"}, {"EditBoundX2", "2,5"}});
  ASSERT_EQ(platform.errorBoxes, std::vector<QString>{kErrorLimitsMustDiffer});
  ASSERT_EQ(platform.errorInformativeTexts.size(), 1u);
  EXPECT_EQ(platform.errorInformativeTexts[0],
            "The function limits are read as x from 2 to 2 (typed \"-2,5\" and \"2,5\") and y "
            "from -2 to 2 (typed \"-2\" and \"2\"): the x limits are equal, so there is no grid "
            "to draw.");
  // Not the function's fault: the focus stays where the click left it.
  EXPECT_FALSE(Edit("EditRov")->hasFocus());
  EXPECT_FALSE(Edit("EditRov")->hasSelectedText());
}

TEST_F(ErrorBoxTest, FunctionLanguageFromTheMenuAndByF1) {
  QAction* entry = nullptr;
  for (QAction* action : view.ContextMenu().actions())
    if (action->text() == QStringLiteral("Function Language…")) entry = action;
  ASSERT_NE(entry, nullptr);
  const QString expected =
      QStringLiteral("Function Language: ") + QString::fromUtf8(FunctionLanguageAccount());

  entry->trigger();
  EXPECT_EQ(platform.textBoxes, std::vector<QString>{expected});

  view.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  QTest::keyClick(&view, Qt::Key_F1);
  EXPECT_EQ(platform.textBoxes, (std::vector<QString>{expected, expected}));
  // Reading the account changes nothing of the picture or the panel.
  EXPECT_TRUE(platform.errorBoxes.empty());
  EXPECT_EQ(Edit("EditRov")->text(), "exp(-x^2-y^2)");
}

}  // namespace
}  // namespace graph3d
