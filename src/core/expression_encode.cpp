// Check of the typed function against the grammar, and its rewriting into the encoded
// expression: every function name and unary minus one code byte, "PI" the letter P, a unary
// plus dropped. After this every token but a number is one byte long.
#include <array>
#include <cstddef>
#include <string_view>

#include "expression.h"

namespace graph3d {
namespace {

struct FunctionName {
  std::string_view Text;
  std::uint8_t Code;
};

// Entry 0 ("E") can never match: a one-letter name is always judged by the variable rule.
// "PI" is last and is recognised on its own, without the '(' the functions need.
constexpr std::array<FunctionName, 14> FunctionNames = {{
    {"E", 0},
    {"ABS", kCodeAbs},
    {"SIN", kCodeSin},
    {"SQR", kCodeSqr},
    {"SQRT", kCodeSqrt},
    {"COS", kCodeCos},
    {"ARCTAN", kCodeArctan},
    {"ARCSIN", kCodeArcsin},
    {"ARCCOS", kCodeArccos},
    {"EXP", kCodeExp},
    {"LN", kCodeLn},
    {"TAN", kCodeTan},
    {"FA", kCodeFactorial},
    {"PI", 0},
}};
constexpr std::size_t kSearchedFunctionNames = 13;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsOperator(char c) {
  return c == '+' || c == '-' || c == '*' || c == '/' || c == '^';
}

// The 18 letters of names; B, I, O and Q occur only inside names (ABS, SIN, COS, SQR ...).
constexpr std::string_view kNameLetters = "ABCEFIKLNOPQRSTXYZ";
constexpr std::string_view kNameStarters = "ACEFKLNPRSTXYZ";
constexpr std::string_view kVariables = "KNRSTXYZ";

bool IsIn(std::string_view set, char c) {
  return set.find(c) != std::string_view::npos;
}

bool IsNameLetter(char c) {
  return IsIn(kNameLetters, c);
}

bool IsAccepted(char c) {
  return IsDigit(c) || IsNameLetter(c) || IsOperator(c) || c == '(' || c == ')' || c == '.';
}

}  // namespace

std::string EncodeExpression(const std::string& text) {
  const std::string bad = kErrorBadExpression;
  if (text.empty()) return bad;

  // character := digit | name letter | operator | '(' | ')' | '.'   (after upper-casing, ','
  // read as '.')
  std::string s = text;
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == ',') c = '.';
    if (!IsAccepted(c)) return bad;
  }

  std::string encoded;
  encoded.reserve(s.size());
  std::size_t opening = 0;
  std::size_t closing = 0;
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    const char c = s[i];
    const char next = i + 1 < n ? s[i + 1] : '\0';
    // A sign stands first or right after '('; anywhere else an operator is binary.
    const bool signPlace = i == 0 || s[i - 1] == '(';

    if (c == '(') {
      ++opening;
      encoded += c;
      ++i;
    } else if (c == ')') {
      ++closing;
      encoded += c;
      ++i;
    } else if (IsOperator(c)) {
      // operator := op, not followed by ')' or another operator
      if (next == ')' || IsOperator(next)) return bad;
      if (signPlace && c == '-') {
        encoded += static_cast<char>(kCodeUnaryMinus);
      } else if (!(signPlace && c == '+')) {
        encoded += c;
      }
      ++i;
    } else if (c == '.') {
      // point := (digit | '.') '.' (digit | '.')
      const auto numberChar = [](char d) { return IsDigit(d) || d == '.'; };
      if (i == 0 || i + 1 >= n || !numberChar(s[i - 1]) || !numberChar(next)) return bad;
      encoded += c;
      ++i;
    } else if (IsDigit(c)) {
      encoded += c;
      ++i;
    } else if (IsIn(kNameStarters, c)) {
      // name := variable | function '(' | "PI"
      std::size_t end = i;
      while (end < n && IsNameLetter(s[end]))
        ++end;
      const std::string_view name(s.data() + i, end - i);
      if (name.size() == 1) {
        if (!IsIn(kVariables, c)) return bad;
        encoded += c;
      } else {
        std::size_t entry = 0;
        while (entry < kSearchedFunctionNames && FunctionNames[entry].Text != name)
          ++entry;
        if (entry < kSearchedFunctionNames) {
          if (end >= n || s[end] != '(') return bad;
          encoded += static_cast<char>(FunctionNames[entry].Code);
        } else if (name == FunctionNames[kSearchedFunctionNames].Text) {
          encoded += 'P';
        } else {
          return bad;
        }
      }
      i = end;
    } else {
      return bad;  // B, I, O or Q starting a name
    }
  }

  // Only the counts are compared here; the order is the conversion's business.
  if (opening != closing) return bad;
  return encoded;
}

}  // namespace graph3d
