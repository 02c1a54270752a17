#include <gtest/gtest.h>

#include <string>

#include "expression.h"

namespace graph3d {
namespace {

// Shows code bytes by name ({-} for unary minus, {sin} ...) and any byte outside the encoded
// alphabet as {?n}, so that expectations read like the text they come from.
std::string Readable(const std::string& encoded) {
  static const char* const kCodeNames[] = {"{-}",      "{sin}",    "{cos}", "{exp}",  "{ln}",
                                           "{arctan}", "{tan}",    "{sqr}", "{sqrt}", "{abs}",
                                           "{arcsin}", "{arccos}", "{fa}"};
  const std::string alphabet = "0123456789.()+-*/^KNRSTXYZP";
  std::string out;
  for (char c : encoded) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= kCodeUnaryMinus && byte <= kCodeFactorial) {
      out += kCodeNames[byte - kCodeUnaryMinus];
    } else if (alphabet.find(c) != std::string::npos) {
      out += c;
    } else {
      out += "{?" + std::to_string(byte) + "}";
    }
  }
  return out;
}

struct EncodeCase {
  const char* text;
  const char* expected;  // readable encoded expression, or kErrorBadExpression
};

TEST(EncodeExpression, EncodesAcceptedTexts) {
  const EncodeCase cases[] = {
      {"exp(-x^2-y^2)", "{exp}({-}X^2-Y^2)"},
      {"EXP(-X^2-Y^2)", "{exp}({-}X^2-Y^2)"},
      {"2,5*x", "2.5*X"},
      {"sin(x)+cos(y)", "{sin}(X)+{cos}(Y)"},
      {"sqr(x)", "{sqr}(X)"},
      {"sqrt(x)", "{sqrt}(X)"},
      {"abs(x)", "{abs}(X)"},
      {"fa(5)", "{fa}(5)"},
      {"ln(x)*tan(y)", "{ln}(X)*{tan}(Y)"},
      {"arctan(x)", "{arctan}(X)"},
      {"arcsin(x)", "{arcsin}(X)"},
      {"ArcCos(x)", "{arccos}(X)"},
      {"pi*x", "P*X"},
      {"2*pi", "2*P"},
      {"pi(x)", "P(X)"},
      {"+x", "X"},
      {"(+x)", "(X)"},
      {"-x", "{-}X"},
      {"x-(-y)", "X-({-}Y)"},
      {"s*n", "S*N"},
      {"k+t+r+z", "K+T+R+Z"},
      {"x*(-y)", "X*({-}Y)"},
      {"x^(-2)", "X^({-}2)"},
      {"0.5", "0.5"},
      {"1..2", "1..2"},  // the conversion rejects it
      {"x+", "X+"},      // the evaluation rejects it
      {"*x", "*X"},
      {")x(", ")X("},
      {"2x", "2X"},
      {"x2", "X2"},
      {"(x)(y)", "(X)(Y)"},
      {"2pi", "2P"},
      {"+", ""},
      {"-", "{-}"},
      {"sin(-(+x))", "{sin}({-}(X))"},
  };
  for (const EncodeCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Readable(EncodeExpression(c.text)), c.expected);
  }
}

TEST(EncodeExpression, RejectsTextsOutsideTheGrammar) {
  const char* const texts[] = {
      "",                                                     // nothing typed
      "x*-y",  "x^-2",  "--x",  "+-x",    "x+)",     "(x*)",  // operator before operator or ')'
      "1E5",   "e",     "e^x",  "E(x)",                       // a lone E is no name
      "p",     "a",     "c",    "f",      "l",  // one-letter names that are no variables
      "b",     "i",     "o",    "q",      "obs(x)",  "qx",  // letters that start no name
      "sinx",  "xy",    "pix",  "tab(x)", "expo(x)",        // runs of letters that name nothing
      "sin",   "sin+x", "sqrt", "fa5",                      // a function without its '('
      "sin x", "x y",   " x",                               // blanks
      "sin(x", "(x))",  "((x)",                             // unequal parenthesis counts
      ".5",    "5.",    "x.5",  "1.x",    ".",  // a point needs digits or points around it
      "x_y",   "x;y",   "d",    "g",      "h",       "j",        "m",
      "u",     "v",     "w",    "x=1",    "x\ty",    "\xC3\xA4", "\x80",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(EncodeExpression(text), kErrorBadExpression);
  }
}

TEST(EncodeExpression, RejectsEmbeddedNulByte) {
  EXPECT_EQ(EncodeExpression(std::string("x\0y", 3)), kErrorBadExpression);
}

}  // namespace
}  // namespace graph3d
