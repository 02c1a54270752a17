// What a run knows about an error beside its text, and the English sentence that explains it:
// what the text means, where in the function it arose, and at which grid point. Also the
// account of the function language that the help and the view window show.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "expression.h"

namespace graph3d {

// The run's one error that is not the function's: a domain that leaves no step.
inline constexpr const char kErrorLimitsMustDiffer[] = "Function limits must differ";

struct ErrorReport {
  // Exactly as the box or the first line on standard error shows it.
  std::string Text;
  // The typed function, for an error of the function; empty otherwise.
  std::string Function;
  // Which of several functions drawn together it is, from 1 (the panel's); 0 when the run
  // drew one function only.
  int FunctionNumber = 0;
  // Where in Function; Why is null when no place is known.
  ErrorPlace Place;
  // An evaluation error arises at a grid point.
  bool AtGridPoint = false;
  double X = 0.0;
  double Y = 0.0;
  // The refused domain: the four limit fields (x1, x2, y1, y2) as typed and as read, and which
  // pair leaves no step.
  std::array<std::string, 4> LimitTexts;
  std::array<double, 4> Limits = {};
  bool NoStepX = false;
  bool NoStepY = false;
};

// The English for one of the error texts ("Division by zero" for "Dělení nulou"); empty for a
// text it does not know.
std::string EnglishMeaning(std::string_view errorText);

// One English sentence, e.g. "Division by zero in '1/x' at x = 0, y = -2: a divisor smaller
// than 1e-15 in size, at "/" (character 2)." Among several functions the function is named
// by its number too: "... in function 2 '1/x' ...".
std::string ExplainError(const ErrorReport& report);

// The character (from 1, a UTF-8 sequence counting once) at the byte offset of text.
int CharacterNumber(const std::string& text, int byteOffset);

// The function as a line to print, and beneath it a line with '^' under the characters of
// place (at least one). A function wider than width characters is cut to the width around the
// place, "..." standing for what is left out; control characters show as '?'.
struct MarkedFunction {
  std::string Line;
  std::string Carets;
};
MarkedFunction MarkFunction(const std::string& text, TextPlace place, int width = 76);

// A number as the explanations write it: at most 15 significant digits, '.' whatever the locale.
std::string FormatNumber(double value);

// A short account of the function language, lines of at most 80 characters.
const char* FunctionLanguageAccount();

}  // namespace graph3d
