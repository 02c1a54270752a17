// Check of the typed function against the grammar, and its rewriting into the encoded
// expression: every function name and unary minus one code byte, "PI" the letter P, a unary
// plus dropped. After this every token but a number is one byte long.
#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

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

// Bytes of the character starting at i: a UTF-8 sequence is marked as one character.
std::size_t Utf8Length(const std::string& s, std::size_t i) {
  std::size_t end = i + 1;
  if (static_cast<unsigned char>(s[i]) >= 0xC0) {
    while (end < s.size() && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80)
      ++end;
  }
  return end - i;
}

struct UnmatchedParenthesis {
  std::size_t Position;
  bool Opening;
};

// Counts that differ leave a ')' that drives the depth below zero, or else a '(' still open at
// the end: the innermost one.
UnmatchedParenthesis FindUnmatched(const std::string& s) {
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '(') {
      open.push_back(i);
    } else if (s[i] == ')') {
      if (open.empty()) return {i, false};
      open.pop_back();
    }
  }
  return {open.empty() ? 0 : open.back(), true};
}

}  // namespace

std::string EncodeExpression(const std::string& text) {
  ErrorPlace unused;
  return EncodeExpression(text, nullptr, unused);
}

std::string EncodeExpression(const std::string& text, std::vector<TextPlace>* sources,
                             ErrorPlace& errorPlace) {
  errorPlace = {};
  const std::string bad = kErrorBadExpression;
  const auto fail = [&](std::size_t start, std::size_t length, const char* why) {
    errorPlace = {{static_cast<int>(start), static_cast<int>(length)}, why};
    return bad;
  };
  if (text.empty()) return fail(0, 0, "the function is empty");

  // character := digit | name letter | operator | '(' | ')' | '.'   (after upper-casing, ','
  // read as '.')
  std::string s = text;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char& c = s[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == ',') c = '.';
    if (!IsAccepted(c)) return fail(i, Utf8Length(s, i), "a character the language does not know");
  }

  std::string encoded;
  encoded.reserve(s.size());
  if (sources) sources->clear();
  const auto emit = [&](char byte, std::size_t start, std::size_t length) {
    encoded += byte;
    if (sources) sources->push_back({static_cast<int>(start), static_cast<int>(length)});
  };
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
      emit(c, i, 1);
      ++i;
    } else if (c == ')') {
      ++closing;
      emit(c, i, 1);
      ++i;
    } else if (IsOperator(c)) {
      // operator := op, not followed by ')' or another operator
      if (next == ')') return fail(i, 2, "an operator right before ')'");
      if (IsOperator(next)) return fail(i, 2, "an operator follows another operator");
      if (signPlace && c == '-') {
        emit(static_cast<char>(kCodeUnaryMinus), i, 1);
      } else if (!(signPlace && c == '+')) {
        emit(c, i, 1);
      }
      ++i;
    } else if (c == '.') {
      // point := (digit | '.') '.' (digit | '.')
      const auto numberChar = [](char d) { return IsDigit(d) || d == '.'; };
      if (i == 0 || i + 1 >= n || !numberChar(s[i - 1]) || !numberChar(next))
        return fail(i, 1, "a decimal point without digits on both sides");
      emit(c, i, 1);
      ++i;
    } else if (IsDigit(c)) {
      emit(c, i, 1);
      ++i;
    } else if (IsIn(kNameStarters, c)) {
      // name := variable | function '(' | "PI"
      std::size_t end = i;
      while (end < n && IsNameLetter(s[end]))
        ++end;
      const std::string_view name(s.data() + i, end - i);
      if (name.size() == 1) {
        if (!IsIn(kVariables, c)) return fail(i, 1, "a letter that is no variable");
        emit(c, i, 1);
      } else {
        std::size_t entry = 0;
        while (entry < kSearchedFunctionNames && FunctionNames[entry].Text != name)
          ++entry;
        if (entry < kSearchedFunctionNames) {
          if (end >= n || s[end] != '(') return fail(i, name.size(), "a function without '('");
          emit(static_cast<char>(FunctionNames[entry].Code), i, name.size());
        } else if (name == FunctionNames[kSearchedFunctionNames].Text) {
          emit('P', i, name.size());
        } else {
          return fail(i, name.size(), "a name the language does not know");
        }
      }
      i = end;
    } else {
      // B, I, O or Q starting a name
      std::size_t end = i;
      while (end < n && IsNameLetter(s[end]))
        ++end;
      return fail(i, end - i, "a name the language does not know");
    }
  }

  // Only the counts are compared here; the order is the conversion's business.
  if (opening != closing) {
    const UnmatchedParenthesis unmatched = FindUnmatched(s);
    return fail(unmatched.Position, 1,
                unmatched.Opening ? "a '(' that is never closed" : "a ')' without its '('");
  }
  return encoded;
}

}  // namespace graph3d
