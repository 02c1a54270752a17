// The expression language: check and encode the typed text, convert it into a postfix
// program once, evaluate that program at any (x, y).
//
// Errors of the language are values: an error text, empty when all went well. Arithmetic
// faults (overflow, division by zero, invalid operation) are FloatFault exceptions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "draw_state.h"
#include "float_fault.h"

namespace graph3d {

// Conversion errors, without diacritics.
inline constexpr const char kErrorBadExpression[] = "Chybny vyraz";
inline constexpr const char kErrorBadNumber[] = "Chybne cislo";
inline constexpr const char kErrorTooLong[] = "Příliš dlouhý výraz";
// Evaluation errors, with diacritics.
inline constexpr const char kErrorEvalBadExpression[] = "Chybný výraz";
inline constexpr const char kErrorDivisionByZero[] = "Dělení nulou";
inline constexpr const char kErrorRealPowerBase[] = "Nepřípustný základ reálné mocniny";
inline constexpr const char kErrorLogArgument[] = "Nepřípustný argument logaritmu";
inline constexpr const char kErrorTangent[] = "Nedefinovaný tangens";
inline constexpr const char kErrorSqrtArgument[] = "Záporný argument odmocniny";
inline constexpr const char kErrorArcsinArgument[] = "Nepřípustný argument arcsin";
inline constexpr const char kErrorArccosArgument[] = "Nepřípustný argument arccos";
inline constexpr const char kErrorFactorialArgument[] = "Nepřípustný argument faktoriálu";

// Code bytes of the encoded expression and the postfix program.
enum : std::uint8_t {
  kCodeUnaryMinus = 199,
  kCodeSin = 200,
  kCodeCos = 201,
  kCodeExp = 202,
  kCodeLn = 203,
  kCodeArctan = 204,
  kCodeTan = 205,
  kCodeSqr = 206,
  kCodeSqrt = 207,
  kCodeAbs = 208,
  kCodeArcsin = 209,
  kCodeArccos = 210,
  kCodeFactorial = 211,
};

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kHalfPi = 1.5707963267948966;

// Where something stands in the typed text: its first byte (from 0) and how many bytes.
struct TextPlace {
  int Start = 0;
  int Length = 0;
  friend bool operator==(const TextPlace&, const TextPlace&) = default;
};

// Where the check, the conversion or the evaluation failed, and why, as an English phrase
// ("an operator follows another operator"). Why is null when nothing failed.
struct ErrorPlace {
  TextPlace Place;
  const char* Why = nullptr;
};

// Returns kErrorBadExpression or the encoded expression.
std::string EncodeExpression(const std::string& text);

// The same, also saying where: on failure errorPlace holds the characters the check stopped
// at; on success sources, when given, holds where each byte of the encoded expression came from.
std::string EncodeExpression(const std::string& text, std::vector<TextPlace>* sources,
                             ErrorPlace& errorPlace);

// Scans one token of an encoded expression at the 1-based position. False beyond the end.
// Numbers give kind '$' (value and length set) or '#' (not convertible); any other byte is
// its own kind, one character long, value and length untouched.
bool ReadToken(const std::string& encoded, int position, double& value, std::uint8_t& kind,
               int& length);

struct TPostfixItem {
  std::uint8_t Op = '%';
  double Value = 0.0;
};

inline constexpr int kProgramSize = 256;
inline constexpr int kOperatorStackSize = 255;
using TPostfixProgram = std::array<TPostfixItem, kProgramSize>;

// Where each item of a program came from in the typed text, index for index. Kept apart from
// the program, so that evaluation walks the items alone.
using TPostfixPlaces = std::array<TextPlace, kProgramSize>;

// Checks, encodes and converts text. Afterwards errorText is empty and program holds the
// function, or errorText is kErrorBadExpression, kErrorBadNumber or kErrorTooLong.
// A number too large for a double raises the overflow fault.
void BuildPostfix(const TDraw3D& draw, const std::string& text, std::string& errorText,
                  TPostfixProgram& program);

// The same, also filling places for the program's items and, on an error, errorPlace.
void BuildPostfix(const TDraw3D& draw, const std::string& text, std::string& errorText,
                  TPostfixProgram& program, TPostfixPlaces& places, ErrorPlace& errorPlace);

// Value of the program at the state's variables. Hands the three conversion errors back at
// once; otherwise clears errorText and sets it at the first evaluation error (the result then
// means nothing).
double EvaluatePostfix(const TDraw3D& draw, const TPostfixProgram& program, std::string& errorText);

// The same, also setting failedItem: the index of the item an evaluation error arose at
// (kProgramSize when a program without an end marker ran out), or -1 when none did.
double EvaluatePostfix(const TDraw3D& draw, const TPostfixProgram& program, std::string& errorText,
                       int& failedItem);

// A converted program made ready, once, for evaluation at one point after another: at every
// point exactly what EvaluatePostfix gives (value, error text, failed item, fault). Constant
// parts are computed once, a number or variable is handed straight to the operator that takes
// it, and each step's work is chosen once instead of at every point. A program that could fail
// for want of operands is kept as it is and walked as EvaluatePostfix walks it.
class PostfixCode {
 public:
  PostfixCode();  // a program with no value
  explicit PostfixCode(const TPostfixProgram& program);

  double Evaluate(const TDraw3D& draw, std::string& errorText, int& failedItem) const {
    return evaluate_(*this, draw, errorText, failedItem);
  }

  // What a step does; the names are in the source.
  enum class Code : std::uint8_t;
  // A push a step does before its own work: the push of the step before it, taken in.
  enum class Load : std::uint8_t { kNothing, kNumber, kVariable };
  struct Step {
    Code Work{};
    std::uint8_t Item = 0;  // the item whose error the step reports
    Load First = Load::kNothing;
    double Value = 0.0;
    double TDraw3D::*Variable = nullptr;
    double Loaded = 0.0;
    double TDraw3D::*LoadedVariable = nullptr;
  };

  // The steps, for tests; empty when the program is walked as it is.
  const std::vector<Step>& Steps() const { return steps_; }

 private:
  std::vector<Step> steps_;
  std::shared_ptr<const TPostfixProgram> walked_;
  // The walk of the steps or of the program, chosen once: the steps' copy with fused
  // multiply-adds where the processor has them.
  double (*evaluate_)(const PostfixCode&, const TDraw3D&, std::string&, int&) = nullptr;
};

// Points at which a program is evaluated together: point i is (Xs[i * XStride], Ys[i * YStride]);
// a stride of 0 gives every point the same coordinate.
struct PointColumns {
  const double* Xs = nullptr;
  std::ptrdiff_t XStride = 1;
  const double* Ys = nullptr;
  std::ptrdiff_t YStride = 1;
  int Count = 0;
};

// How an evaluation at many points ended: the points before the first that failed (all of them
// when none did) and, at that point, the error text and failed item as EvaluatePostfix sets
// them, or the fault it raised there.
struct PointsOutcome {
  int Evaluated = 0;
  const char* Error = nullptr;
  int FailedItem = -1;
  bool Faulted = false;
  FaultKind Fault = FaultKind::Overflow;
};

// The program at each point in turn, the other variables from draw: the values, errors and
// faults of EvaluatePostfix at each point, up to the first point that fails, with the program
// read once for many points. values receives the value at each point before that one. For a
// program without a conversion error.
PointsOutcome EvaluatePostfixAt(const TDraw3D& draw, const TPostfixProgram& program,
                                const PointColumns& points, double* values);

// Where the evaluation error errorText, arisen at failedItem, lies in the typed text the
// program was converted from: the operator or function that failed; for a surplus of values,
// the first operand without an operator before it; for a program with no value, the whole text.
ErrorPlace EvaluationErrorPlace(const TPostfixProgram& program, const TPostfixPlaces& places,
                                const std::string& errorText, int failedItem,
                                const std::string& text);

// The one threshold of division, logarithm, tangent and real power: a divisor or a tangent's
// cosine smaller in size, or a logarithm's argument or a real power's base not above it, is a
// domain error.
inline constexpr double kDomainThreshold = 1e-15;
// Its shortest text ("1e-15"), for every sentence that names it.
std::string DomainThresholdText();

// x to the whole power n.
double IntPower(std::int32_t n, double x);

// n! for n >= 0 (1 for n <= 1), exact up to 20!, rounded above; beyond the double range it
// raises the overflow fault.
double Factorial(std::int32_t n);

}  // namespace graph3d
