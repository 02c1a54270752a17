/*
 * Turns what is known about an error into one English sentence, and draws the typed function with
 * carets beneath the faulty place. ExplainError sends a refused domain to LimitsSentence; for
 * other errors it looks up the meaning, then appends the function, the grid point and the place,
 * each only when the report has it. Places arrive as byte offsets but are shown as character
 * numbers, so both the sentence and the carets count UTF-8 sequences through the same helpers.
 */
#include "error_report.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace graph3d {
namespace {

struct Meaning {
  const char* Text;
  const char* English;
};

// Conversion and evaluation spell a bad expression differently, without and with diacritics, so
// that meaning needs two entries.
constexpr Meaning kMeanings[] = {
    {kErrorBadExpression, "Bad expression"},
    {kErrorBadNumber, "Bad number"},
    {kErrorTooLong, "Expression too long"},
    {kErrorEvalBadExpression, "Bad expression"},
    {kErrorDivisionByZero, "Division by zero"},
    {kErrorRealPowerBase, "Inadmissible base of a real power"},
    {kErrorLogArgument, "Inadmissible argument of the logarithm"},
    {kErrorTangent, "Undefined tangent"},
    {kErrorSqrtArgument, "Negative argument of the square root"},
    {kErrorArcsinArgument, "Inadmissible argument of arcsin"},
    {kErrorArccosArgument, "Inadmissible argument of arccos"},
    {kErrorFactorialArgument, "Inadmissible argument of the factorial"},
    {kErrorLimitsMustDiffer, "Function limits must differ"},
};

// Longer functions are not repeated in the sentence; the character number still says where.
constexpr int kQuotedFunctionLimit = 60;

// In UTF-8 the bytes after a sequence's first have 10 as their top bits; counting the other bytes
// counts characters.
bool IsContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

int CharacterCount(std::string_view text) {
  int count = 0;
  for (char c : text)
    if (!IsContinuationByte(c)) ++count;
  return count;
}

std::string LimitsSentence(const ErrorReport& report) {
  const auto& texts = report.LimitTexts;
  const auto& values = report.Limits;
  const auto pair = [&](const char* axis, int first) {
    return std::string(axis) + " from " + FormatNumber(values[first]) + " to " +
           FormatNumber(values[first + 1]) + " (typed \"" + texts[first] + "\" and \"" +
           texts[first + 1] + "\")";
  };
  // A pair can leave no step although its two values differ, so equality is tested here rather
  // than assumed from the flag. The index is 0 for the x pair and 2 for the y pair.
  const auto verdict = [&](const char* axis, int first) {
    return std::string("the ") + axis +
           (values[first] == values[first + 1] ? " limits are equal" : " limits are too close");
  };
  std::string out = "The function limits are read as " + pair("x", 0) + " and " + pair("y", 2);
  if (report.NoStepX || report.NoStepY) {
    out += ": ";
    if (report.NoStepX) out += verdict("x", 0);
    if (report.NoStepX && report.NoStepY) out += " and ";
    if (report.NoStepY) out += verdict("y", 2);
    out += ", so there is no grid to draw";
  }
  return out + ".";
}

}  // namespace

std::string EnglishMeaning(std::string_view errorText) {
  for (const Meaning& meaning : kMeanings)
    if (errorText == meaning.Text) return meaning.English;
  return {};
}

// Counts the characters that begin before the offset and adds one: in 1/x, offset 1 gives
// character 2. An offset beyond the text is cut to its end, giving the number just after the last
// character.
int CharacterNumber(const std::string& text, int byteOffset) {
  const std::size_t end = std::min<std::size_t>(static_cast<std::size_t>(byteOffset), text.size());
  return CharacterCount(std::string_view(text).substr(0, end)) + 1;
}

MarkedFunction MarkFunction(const std::string& text, TextPlace place, int width) {
  // The text as characters, each a UTF-8 sequence.
  std::vector<std::string> characters;
  for (char c : text) {
    // The empty test keeps back() valid when the text starts with a continuation byte.
    if (characters.empty() || !IsContinuationByte(c)) characters.emplace_back();
    // A tab or line break would shift or split the printed line, and the carets would no longer
    // stand under their characters.
    const bool control = static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    characters.back() += control ? '?' : c;
  }
  const int count = static_cast<int>(characters.size());
  const int first = CharacterNumber(text, place.Start) - 1;
  // substr throws for a start beyond the end, so the start is cut to the size; a place there still
  // gets one caret.
  const std::size_t start =
      std::min<std::size_t>(static_cast<std::size_t>(place.Start), text.size());
  const int marked = std::max(1, CharacterCount(std::string_view(text).substr(
                                     start, static_cast<std::size_t>(place.Length))));

  // The window of characters shown: all of them, or width of them with the place a third in.
  int from = 0;
  int to = count;
  if (count > width) {
    // The clamp keeps the window inside the text near either end. With 200 characters, width 76
    // and the place at index 100, from is 100 - 25 = 75 and to is 151; the caret is then indented
    // by 3 for the dots plus 25.
    from = std::clamp(first - width / 3, 0, count - width);
    to = from + width;
  }
  MarkedFunction out;
  if (from > 0) out.Line = "...";
  for (int i = from; i < to; ++i)
    out.Line += characters[static_cast<std::size_t>(i)];
  if (to < count) out.Line += "...";
  const int lead = (from > 0 ? 3 : 0) + first - from;
  // Carets stop at most one column past the window: that column serves a place at the very end of
  // the text, where first equals to and one caret is still due.
  const int shown = std::max(1, std::min(marked, to + 1 - first));
  out.Carets = std::string(static_cast<std::size_t>(lead), ' ') +
               std::string(static_cast<std::size_t>(shown), '^');
  return out;
}

// The shorter of 15 significant digits (which hides the rounding a grid accumulates: -1.8, not
// -1.7999999999999998) and the shortest text that reads back as the value (1e-320, not the
// digits of the subnormal).
std::string FormatNumber(double value) {
  char rounded[32];
  const auto roundedEnd =
      std::to_chars(rounded, rounded + sizeof rounded, value, std::chars_format::general, 15).ptr;
  char shortest[32];
  const auto shortestEnd = std::to_chars(shortest, shortest + sizeof shortest, value).ptr;
  // Only a strictly shorter text wins, so a tie keeps the rounded form. 100000 has six characters
  // when rounded but five as 1e+05, and is written as 1e+05.
  if (shortestEnd - shortest < roundedEnd - rounded) return std::string(shortest, shortestEnd);
  return std::string(rounded, roundedEnd);
}

std::string ExplainError(const ErrorReport& report) {
  if (report.Text == kErrorLimitsMustDiffer) return LimitsSentence(report);

  const std::string meaning = EnglishMeaning(report.Text);
  // A text without a known meaning is passed on as it stands, so the sentence never loses its
  // subject.
  std::string out = meaning.empty() ? report.Text : meaning;
  const std::string& function = report.Function;
  if (!function.empty()) {
    if (CharacterCount(function) <= kQuotedFunctionLimit) {
      out += " in '" + function + "'";
    } else {
      out += " in the function";
    }
  }
  if (report.AtGridPoint)
    out += " at x = " + FormatNumber(report.X) + ", y = " + FormatNumber(report.Y);
  const ErrorPlace& place = report.Place;
  if (place.Why != nullptr) {
    out += ": ";
    out += place.Why;
    const TextPlace& where = place.Place;
    const bool wholeText = where.Start == 0 && where.Length == static_cast<int>(function.size());
    // A place covering the whole function would only repeat the quotation. The bounds test comes
    // before substr, which would throw for a start past the end; for 1/x with start 1 and length
    // 1, 2 <= 3 holds and "/" is quoted as character 2.
    if (where.Length > 0 && !wholeText &&
        static_cast<std::size_t>(where.Start) + static_cast<std::size_t>(where.Length) <=
            function.size()) {
      out += ", at \"" +
             function.substr(static_cast<std::size_t>(where.Start),
                             static_cast<std::size_t>(where.Length)) +
             "\" (character " + std::to_string(CharacterNumber(function, where.Start)) + ")";
    }
  }
  return out + ".";
}

// The text is built on the first call and lives in a static string, so the returned pointer stays
// valid for later use and must not be freed.
const char* FunctionLanguageAccount() {
  // The threshold as the evaluator defines it, in its shortest text.
  static const std::string account = [] {
    std::string text = R"(The function language: f(x,y) in letters of any case, without blanks.
  Numbers     digits with at most one decimal point, '.' or ','; no exponent
              (1.5, 2,5, 0.25; not .5, 5. or 1e5)
  Variables   x and y; z reads 0
  Parameters  k, t, r, s and n: 0 unless given a value ("Parameters..." in the
              view's menu, --set k=1.5 on the command line)
  Constant    pi
  Operators   + - * / ^, each grouping from the left: 2^3^2 is (2^3)^2 = 64;
              ^ binds tightest, then * and /, then + and -
  Sign        a minus or plus only first or right after '(': x*(-y), not x*-y;
              -x^2 is -(x^2), -x*y is -(x*y), -x+y is (-x)+y
  Functions   abs sin cos tan arctan arcsin arccos exp ln sqr (square)
              sqrt fa (factorial), the argument in parentheses: sin(x)^2
              is (sin x)^2; angles in radians
  Domains     / needs a divisor of at least @ in size; ln an argument above
              @; a power with an exponent that is not whole a base above
              @; sqrt no negative argument; arcsin and arccos arguments
              from -1 to 1; fa a whole argument from 0; tan a cosine not within
              @ of zero
)";
    const std::string threshold = DomainThresholdText();
    // Each @ in the account stands for the threshold, so the text cannot use that sign for
    // anything else. The search resumes where the replacement begins; it ends only because the
    // threshold's own text contains no @.
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at))
      text.replace(at, 1, threshold);
    return text;
  }();
  return account.c_str();
}

}  // namespace graph3d
