/*
 * Checks the English texts that explain a failed run: the full sentence for an error report, the
 * meaning of each error text, the line with carets under the faulty characters, and the account of
 * the function language. Small builders make the reports: FunctionError, TextOnly or Limits starts
 * one, and AtPoint and OfFunction add to it. Places are given in bytes from 0, while the sentences
 * and carets count characters, so several cases use letters of two bytes.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "error_report.h"

namespace graph3d {
namespace {

// The place is a byte offset and a length: {1, 1} in "1/x" marks the slash, which the sentence
// calls character 2. The function number and grid point keep their defaults, and the sentence then
// mentions neither.
ErrorReport FunctionError(const char* text, const char* function, TextPlace place,
                          const char* why) {
  ErrorReport report;
  report.Text = text;
  report.Function = function;
  report.Place = {place, why};
  return report;
}

// Takes the report by value and returns the changed copy, so calls can be nested around
// FunctionError and AtPoint. Numbers count from 1.
ErrorReport OfFunction(ErrorReport report, int number) {
  report.FunctionNumber = number;
  return report;
}

ErrorReport TextOnly(const char* text) {
  ErrorReport report;
  report.Text = text;
  return report;
}

// The flag has to be set along with the values, since x = 0 is an ordinary grid point and cannot
// mean that no point is known.
ErrorReport AtPoint(ErrorReport report, double x, double y) {
  report.AtGridPoint = true;
  report.X = x;
  report.Y = y;
  return report;
}

// Texts and values come in the order x from, x to, y from, y to. They are given separately because
// a typed text may be read as another number: "-2,5" stands here with the value 2. The caller also
// sets the flags; with one set, equal values are reported as "equal" and different ones, such as
// 1e-320 and 2e-320, as "too close".
ErrorReport Limits(std::array<const char*, 4> texts, std::array<double, 4> values, bool noStepX,
                   bool noStepY) {
  ErrorReport report;
  report.Text = kErrorLimitsMustDiffer;
  for (int i = 0; i < 4; ++i)
    report.LimitTexts[i] = texts[i];
  report.Limits = values;
  report.NoStepX = noStepX;
  report.NoStepY = noStepY;
  return report;
}

TEST(ExplainError, SaysWhatWhereAndAtWhichPoint) {
  struct Case {
    const char* name;
    ErrorReport report;
    const char* sentence;
  };
  // 62 characters, so the place {61, 1} is the last one and is reported as character 62. The
  // sentence must leave out a function of this length.
  const std::string longFunction = "x+" + std::string(60, '1');
  // In the case with two-byte letters, the last letter starts at byte 3, after two bytes for the
  // first letter and one for the plus, yet it is character 3 when counted from 1. A place that
  // covers the whole text, as in '+', is left out of the sentence.
  const Case cases[] = {
      {"evaluation",
       AtPoint(FunctionError(kErrorDivisionByZero, "1/x", {1, 1}, "a divisor"), 0, -2),
       "Division by zero in '1/x' at x = 0, y = -2: a divisor, at \"/\" (character 2)."},
      {"grid values with 15 digits at most",
       AtPoint(FunctionError(kErrorSqrtArgument, "sqrt(x)", {0, 4}, "a negative argument"),
               -1.7999999999999998, 6.3837823915946501e-16),
       "Negative argument of the square root in 'sqrt(x)' at x = -1.8, y = 6.38378239159465e-16: "
       "a negative argument, at \"sqrt\" (character 1)."},
      {"conversion",
       FunctionError(kErrorBadExpression, "x*-y", {1, 2}, "an operator follows another operator"),
       "Bad expression in 'x*-y': an operator follows another operator, at \"*-\" (character 2)."},
      {"characters counted, not bytes",
       FunctionError(kErrorBadExpression, "\xC3\xA4+\xC3\xB6", {3, 2}, "a character"),
       "Bad expression in '\xC3\xA4+\xC3\xB6': a character, at \"\xC3\xB6\" (character 3)."},
      {"the whole text is not quoted twice",
       FunctionError(kErrorEvalBadExpression, "+", {0, 1}, "nothing to compute"),
       "Bad expression in '+': nothing to compute."},
      {"nothing to mark", FunctionError(kErrorBadExpression, "", {0, 0}, "the function is empty"),
       "Bad expression: the function is empty."},
      {"a long function is not repeated",
       FunctionError(kErrorTooLong, longFunction.c_str(), {61, 1}, "more items"),
       "Expression too long in the function: more items, at \"1\" (character 62)."},
      {"one of several functions",
       OfFunction(AtPoint(FunctionError(kErrorDivisionByZero, "1/x", {1, 1}, "a divisor"), 0, -2),
                  2),
       "Division by zero in function 2 '1/x' at x = 0, y = -2: a divisor, at \"/\" (character "
       "2)."},
      {"the first of several functions",
       OfFunction(FunctionError(kErrorBadExpression, "x*-y", {1, 2}, "an operator"), 1),
       "Bad expression in function 1 'x*-y': an operator, at \"*-\" (character 2)."},
      {"a long one of several functions",
       OfFunction(FunctionError(kErrorTooLong, longFunction.c_str(), {61, 1}, "more items"), 8),
       "Expression too long in function 8: more items, at \"1\" (character 62)."},
      {"an empty one of several functions",
       OfFunction(FunctionError(kErrorBadExpression, "", {0, 0}, "the function is empty"), 3),
       "Bad expression in function 3: the function is empty."},
      {"no place known", TextOnly(kErrorBadNumber), "Bad number."},
      {"a text without a meaning stands for itself", TextOnly("Something"), "Something."},
      {"limits read other than typed",
       Limits({"-2,5", "2,5", "-2", "2"}, {2, 2, -2, 2}, true, false),
       "The function limits are read as x from 2 to 2 (typed \"-2,5\" and \"2,5\") and y from -2 "
       "to 2 (typed \"-2\" and \"2\"): the x limits are equal, so there is no grid to draw."},
      {"limits too close for a step",
       Limits({"-1", "1", "1e-320", "2e-320"}, {-1, 1, 1e-320, 2e-320}, false, true),
       "The function limits are read as x from -1 to 1 (typed \"-1\" and \"1\") and y from 1e-320 "
       "to 2e-320 (typed \"1e-320\" and \"2e-320\"): the y limits are too close, so there is no "
       "grid to draw."},
      {"both pairs", Limits({"0", "0", "5", "5"}, {0, 0, 5, 5}, true, true),
       "The function limits are read as x from 0 to 0 (typed \"0\" and \"0\") and y from 5 to 5 "
       "(typed \"5\" and \"5\"): the x limits are equal and the y limits are equal, so there is no "
       "grid to draw."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExplainError(c.report), c.sentence);
  }
}

TEST(ExplainError, EveryErrorTextHasItsOwnEnglish) {
  const char* const texts[] = {
      kErrorBadExpression,  kErrorBadNumber,      kErrorTooLong,           kErrorDivisionByZero,
      kErrorRealPowerBase,  kErrorLogArgument,    kErrorTangent,           kErrorSqrtArgument,
      kErrorArcsinArgument, kErrorArccosArgument, kErrorFactorialArgument, kErrorLimitsMustDiffer,
  };
  std::set<std::string> meanings;
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const std::string meaning = EnglishMeaning(text);
    EXPECT_FALSE(meaning.empty());
    // The bytes are taken as unsigned because, where char is signed, a byte of 128 or more would
    // be negative and pass the check.
    for (unsigned char c : meaning)
      EXPECT_LT(c, 128) << "plain English";
    meanings.insert(meaning);
  }
  // A set drops duplicates, so two texts sharing one meaning would leave 11 entries for the 12
  // texts.
  EXPECT_EQ(meanings.size(), std::size(texts));
  // The evaluator's "Chybný výraz" means what the conversion's "Chybny vyraz" means.
  EXPECT_EQ(EnglishMeaning(kErrorEvalBadExpression), EnglishMeaning(kErrorBadExpression));
  // The lookup wants the exact text: with a full stop added it is unknown, and the answer is
  // empty.
  EXPECT_EQ(EnglishMeaning("Dělení nulou."), "");
}

TEST(MarkFunction, PutsCaretsUnderTheCharactersOfThePlace) {
  struct Case {
    std::string text;
    TextPlace place;
    int width;
    const char* line;
    const char* carets;
  };
  const std::string digits = "0123456789012345678901234567890123456789";  // 40 characters
  // The width counts the characters kept, without the dots. For {20, 2} at width 12, four
  // characters stay before the place, so the cut runs from 16 to 27 and the carets follow 3 dots
  // and 4 characters. For {38, 5} the cut moves back to 28 to stay full, and only two carets
  // remain because the text ends at 40. The tab becomes one "?" so that the carets stay aligned.
  const Case cases[] = {
      {"x*-y", {1, 2}, 76, "x*-y", " ^^"},
      {"exq(x)", {0, 3}, 76, "exq(x)", "^^^"},
      {"\xC3\xA4+\xC3\xB6", {3, 2}, 76, "\xC3\xA4+\xC3\xB6", "  ^"},  // characters, not bytes
      {"", {0, 0}, 76, "", "^"},        // an empty text still gets its mark
      {"x+", {2, 0}, 76, "x+", "  ^"},  // the end of the text
      {"x\ty", {1, 1}, 76, "x?y", " ^"},
      // Wider than the width: cut around the place, a third of the width before it.
      {digits, {20, 2}, 12, "...678901234567...", "       ^^"},
      {digits, {1, 1}, 12, "012345678901...", " ^"},
      {digits, {38, 5}, 12, "...890123456789", "             ^^"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const MarkedFunction marked = MarkFunction(c.text, c.place, c.width);
    EXPECT_EQ(marked.Line, c.line);
    EXPECT_EQ(marked.Carets, c.carets);
  }
}

TEST(FunctionLanguageAccount, NamesEveryFunctionInLinesThatFit) {
  const std::string account = FunctionLanguageAccount();
  for (const char* name : {"abs", "sin", "cos", "tan", "arctan", "arcsin", "arccos", "exp", "ln",
                           "sqr", "sqrt", "fa", "pi", "^"})
    EXPECT_NE(account.find(name), std::string::npos) << name;
  std::size_t start = 0;
  while (start < account.size()) {
    const std::size_t end = account.find('\n', start);
    // Every line, the last included, must end with a new line. Stopping here also keeps the loop
    // finite: npos + 1 wraps to 0 and would start the search again from the beginning.
    ASSERT_NE(end, std::string::npos) << "ends with a new line";
    // The length is in bytes and leaves out the new line itself.
    EXPECT_LE(end - start, 80u) << account.substr(start, end - start);
    start = end + 1;
  }
}

}  // namespace
}  // namespace graph3d
