// Any bytes as a function text: BuildPostfix once, then EvaluatePostfix at a handful of (x, y),
// as the plotting run does. Faults are caught at each point as the application would.
//
// Every evaluation is compared with a plain walk of the same program: one item at a time, every
// value pushed and popped. The evaluator takes shortcuts (operands handed straight to the
// operator after them, squares as one product); the walk shares its arithmetic (the same
// library functions, IntPower, Factorial) but none of its shortcuts, so a difference is a
// shortcut that changed a result, an error text or a fault.
// The evaluation of all the points in one call is compared with the evaluations one by one, and
// so is the program made ready (PostfixCode), with the processor's copies and without.
//
// An input that starts with a zero byte is no text but a program as it is handed to the
// evaluator, item by item: any op byte, and after a '$' a byte choosing its value. It may lack
// the end marker or hold bytes no conversion produces; the evaluator must still stay inside it.
#include "expression.h"

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "draw_state.h"
#include "float_fault.h"
#include "fuzz_check.h"
#include "processor.h"

using namespace graph3d;
using graph3d::fuzz::IsConversionError;
using graph3d::fuzz::IsEvaluationError;

namespace {

struct Point {
  double x;
  double y;
};

// Zero and signed zero, the grid's corner, thresholds of the evaluator's tests, the smallest
// subnormal, and values at the edge of the double range.
constexpr Point kPoints[] = {
    {0.0, 0.0},      {-2.0, -2.0},        {1.0, -1.0},
    {-0.0, 5e-324},  {1e-15, -1e-16},     {0.5, 2.5},
    {-1e300, 1e300}, {DBL_MAX, -DBL_MAX}, {1.5707963267948966, -3.141592653589793},
    {12.0, 171.0},
};

// Values of '$' items in a raw program: the evaluator's thresholds, whole and half powers, the
// factorial's edges, the 32-bit edges of a whole exponent, the ends of the double range, and
// what no conversion yields (infinity, not-a-number).
constexpr double kRawValues[] = {
    0.0,           -0.0,         1.0,
    -1.0,          2.0,          0.5,
    3.0,           1e-15,        1e-16,
    12.0,          13.0,         170.0,
    171.0,         2147483647.0, 2147483648.0,
    -2147483649.0, 1e10,         1e300,
    DBL_MAX,       5e-324,       3.141592653589793,
    HUGE_VAL,      -HUGE_VAL,    __builtin_nan(""),
};

// Byte 0 is the mode; then items, a '$' taking the next byte as an index into kRawValues.
// Items not given stay end markers.
void FillRawProgram(const std::uint8_t* data, std::size_t size, TPostfixProgram& program) {
  program.fill({});
  std::size_t index = 0;
  for (std::size_t i = 1; i < size && index < program.size(); ++i) {
    TPostfixItem& item = program[index++];
    item.Op = data[i];
    if (item.Op == '$' && i + 1 < size) item.Value = kRawValues[data[++i] % std::size(kRawValues)];
  }
}

// A place of an error or an item lies inside the typed text (an empty one for a raw program).
void CheckInside(const TextPlace& place, const std::string& text) {
  FUZZ_CHECK(place.Start >= 0 && place.Length >= 0);
  FUZZ_CHECK(static_cast<std::size_t>(place.Start) + static_cast<std::size_t>(place.Length) <=
             text.size());
}

bool IsProgramByte(std::uint8_t op) {
  if (op != 0 && std::strchr("$KNRSTXYZ+-*/^", op) != nullptr) return true;
  return op >= kCodeUnaryMinus && op <= kCodeFactorial;
}

// End markers from the first one on, the last item always one, nothing outside the format.
void CheckProgramShape(const TPostfixProgram& program) {
  bool ended = false;
  for (const TPostfixItem& item : program) {
    if (ended) {
      FUZZ_CHECK(item.Op == '%');
    } else if (item.Op == '%') {
      ended = true;
    } else {
      FUZZ_CHECK(IsProgramByte(item.Op));
      FUZZ_CHECK(item.Op == '$' || item.Value == 0.0);
    }
  }
  FUZZ_CHECK(ended);
}

// What one evaluation came to.
struct Outcome {
  enum Kind { kValue, kError, kFault } kind = kValue;
  double value = 0.0;
  std::string errorText;
  int failedItem = -1;
  FaultKind fault = FaultKind::Overflow;
};

double Pushed(long double value) {
  return StoreDouble(value);
}

double ArcsinFormula(double x) {
  const long double xl = x;
  return std::atan(static_cast<double>(CheckedDivide(xl, CheckedSqrt(1.0L - xl * xl))));
}

double Variable(const TDraw3D& draw, std::uint8_t letter) {
  switch (letter) {
    case 'X':
      return draw.VarX;
    case 'Y':
      return draw.VarY;
    case 'Z':
      return draw.VarZ;
    case 'K':
      return draw.VarK;
    case 'T':
      return draw.VarT;
    case 'R':
      return draw.VarR;
    case 'S':
      return draw.VarS;
    default:
      return draw.VarN;
  }
}

// Null, or the error text and at, the index of the item it arose at. Missing operands are
// reported like a surplus.
const char* Walk(const TDraw3D& draw, const TPostfixProgram& program, double& result, int& at) {
  constexpr double kThreshold = 1e-15;
  double stack[kProgramSize];
  int size = 0;
  for (at = 0; at < kProgramSize; ++at) {
    const TPostfixItem& item = program[at];
    const std::uint8_t op = item.Op;
    if (op == '%') break;
    if (!IsProgramByte(op)) return kErrorEvalBadExpression;
    if (op == '$' || std::strchr("KNRSTXYZ", op) != nullptr) {
      stack[size++] = Pushed(op == '$' ? item.Value : Variable(draw, op));
      continue;
    }
    if (std::strchr("+-*/^", op) != nullptr) {
      if (size < 2) return kErrorEvalBadExpression;
      const double y = stack[--size];
      const long double x = stack[size - 1];
      double& top = stack[size - 1];
      if (op == '+') top = Pushed(x + y);
      if (op == '-') top = Pushed(x - y);
      if (op == '*') top = Pushed(x * y);
      if (op == '/') {
        if (std::fabs(y) < kThreshold) return kErrorDivisionByZero;
        top = Pushed(CheckedDivide(x, y));
      }
      if (op == '^') {
        const std::int32_t n = RoundToInt32(y);
        if (n == y) {
          top = IntPower(n, static_cast<double>(x));
        } else {
          if (x <= kThreshold) return kErrorRealPowerBase;
          top = Pushed(std::pow(static_cast<double>(x), y));
        }
      }
      continue;
    }
    if (size < 1) return kErrorEvalBadExpression;
    double& x = stack[size - 1];
    switch (op) {
      case kCodeUnaryMinus:
        x = -x;
        break;
      case kCodeSin:
        x = Pushed(std::sin(x));
        break;
      case kCodeCos:
        x = Pushed(std::cos(x));
        break;
      case kCodeExp:
        x = Pushed(std::exp(x));
        break;
      case kCodeLn:
        if (x <= kThreshold) return kErrorLogArgument;
        x = Pushed(std::log(x));
        break;
      case kCodeArctan:
        x = Pushed(std::atan(x));
        break;
      case kCodeTan: {
        const double cosine = std::cos(x);
        if (std::fabs(cosine) <= kThreshold) return kErrorTangent;
        x = Pushed(CheckedDivide(std::sin(x), cosine));
        break;
      }
      case kCodeSqr:
        x = Pushed(static_cast<long double>(x) * x);
        break;
      case kCodeSqrt:
        if (x < 0.0) return kErrorSqrtArgument;
        x = Pushed(std::sqrt(x));
        break;
      case kCodeAbs:
        x = std::fabs(x);
        break;
      case kCodeArcsin:
        if (std::fabs(x) > 1.0) return kErrorArcsinArgument;
        x = x == 1.0 ? kHalfPi : x == -1.0 ? -kHalfPi : Pushed(ArcsinFormula(x));
        break;
      case kCodeArccos:
        if (std::fabs(x) > 1.0) return kErrorArccosArgument;
        x = x == 1.0    ? 0.0
            : x == -1.0 ? kPi
                        : Pushed(static_cast<long double>(kHalfPi) - ArcsinFormula(x));
        break;
      default:  // kCodeFactorial
        if (x < 0.0 || x != std::trunc(x)) return kErrorFactorialArgument;
        x = Factorial(RoundToInt32(x));
        break;
    }
  }
  if (size != 1) return kErrorEvalBadExpression;
  result = stack[0];
  return nullptr;
}

Outcome WalkOutcome(const TDraw3D& draw, const TPostfixProgram& program) {
  Outcome outcome;
  try {
    int at = 0;
    if (const char* error = Walk(draw, program, outcome.value, at)) {
      outcome.kind = Outcome::kError;
      outcome.errorText = error;
      outcome.failedItem = at;
    }
  } catch (const FloatFault& fault) {
    outcome.kind = Outcome::kFault;
    outcome.fault = fault.Kind();
  }
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // On the heap, so that a write past the state's end meets the sanitizer's red zone.
  auto draw = std::make_unique<TDraw3D>();
  std::string errorText;
  // Also on the heap: a read past the program's last item must meet a red zone too.
  auto programBox = std::make_unique<TPostfixProgram>();
  TPostfixProgram& program = *programBox;

  const bool raw = size > 0 && data[0] == 0;
  std::string text;
  auto places = std::make_unique<TPostfixPlaces>();
  ErrorPlace conversionPlace;
  if (raw) {
    FillRawProgram(data, size, program);
    places->fill({});
  } else {
    text.assign(reinterpret_cast<const char*>(data), size);
    try {
      BuildPostfix(*draw, text, errorText, program, *places, conversionPlace);
    } catch (const FloatFault& fault) {
      FUZZ_CHECK(fault.Kind() == FaultKind::Overflow);  // a number beyond the double range
      return 0;
    }
    // The places ride along: the plain conversion gives the same program and text.
    std::string plainError;
    auto plain = std::make_unique<TPostfixProgram>();
    BuildPostfix(*draw, text, plainError, *plain);
    FUZZ_CHECK(plainError == errorText);
    if (errorText.empty()) {
      for (int i = 0; i < kProgramSize; ++i) {
        FUZZ_CHECK((*plain)[i].Op == program[i].Op);
        FUZZ_CHECK(std::memcmp(&(*plain)[i].Value, &program[i].Value, sizeof(double)) == 0);
        if (program[i].Op != '%') CheckInside((*places)[i], text);
      }
    }
  }
  const bool compiled = errorText.empty();
  FUZZ_CHECK(compiled || IsConversionError(errorText));
  if (!compiled) {
    FUZZ_CHECK(conversionPlace.Why != nullptr);
    CheckInside(conversionPlace.Place, text);
  }
  if (compiled && !raw) CheckProgramShape(program);
  const TPostfixProgram before = program;
  AllowProcessorCopies(false);
  const PostfixCode plainCode(program);
  AllowProcessorCopies(true);
  const PostfixCode codes[] = {PostfixCode(program), plainCode};

  Outcome outcomes[std::size(kPoints)];
  for (std::size_t at = 0; at < std::size(kPoints); ++at) {
    const Point& point = kPoints[at];
    Outcome& outcome = outcomes[at];
    draw->VarX = point.x;
    draw->VarY = point.y;
    const std::string handedIn = errorText;
    try {
      outcome.value = EvaluatePostfix(*draw, program, errorText, outcome.failedItem);
      if (!errorText.empty()) {
        outcome.kind = Outcome::kError;
        outcome.errorText = errorText;
      }
    } catch (const FloatFault& fault) {
      outcome.kind = Outcome::kFault;
      outcome.fault = fault.Kind();
      errorText.clear();  // the run is abandoned; the next one starts afresh
    }
    for (const PostfixCode& code : codes) {
      Outcome made;
      std::string madeError = handedIn;
      try {
        made.value = code.Evaluate(*draw, madeError, made.failedItem);
        if (!madeError.empty()) made.kind = Outcome::kError;
      } catch (const FloatFault& fault) {
        made.kind = Outcome::kFault;
        made.fault = fault.Kind();
      }
      FUZZ_CHECK(made.kind == outcome.kind);
      if (made.kind == Outcome::kError) FUZZ_CHECK(madeError == outcome.errorText);
      if (made.kind == Outcome::kFault) FUZZ_CHECK(made.fault == outcome.fault);
      if (made.kind != Outcome::kFault) FUZZ_CHECK(made.failedItem == outcome.failedItem);
      FUZZ_CHECK(std::memcmp(&made.value, &outcome.value, sizeof(double)) == 0);
    }
    if (!compiled) {
      // A conversion error comes back from every evaluation untouched.
      FUZZ_CHECK(outcome.kind == Outcome::kError && errorText == handedIn);
      continue;
    }
    if (outcome.kind == Outcome::kValue) {
      // Faults are raised, never turned into infinities or not-a-number.
      FUZZ_CHECK(std::isfinite(outcome.value));
    } else if (outcome.kind == Outcome::kError) {
      FUZZ_CHECK(IsEvaluationError(outcome.errorText));
      const ErrorPlace place =
          EvaluationErrorPlace(program, *places, outcome.errorText, outcome.failedItem, text);
      FUZZ_CHECK(place.Why != nullptr);
      CheckInside(place.Place, text);
    }
    const Outcome walked = WalkOutcome(*draw, program);
    FUZZ_CHECK(outcome.kind == walked.kind);
    FUZZ_CHECK(outcome.errorText == walked.errorText);
    FUZZ_CHECK(outcome.failedItem == walked.failedItem);
    if (outcome.kind == Outcome::kFault) FUZZ_CHECK(outcome.fault == walked.fault);
    if (outcome.kind == Outcome::kValue) {
      FUZZ_CHECK(std::memcmp(&outcome.value, &walked.value, sizeof(double)) == 0);
    }
  }
  // All the points in one call: each point's value, up to the first point that fails, and there
  // the same error at the same item, or the same fault.
  if (compiled) {
    double xs[std::size(kPoints)];
    double ys[std::size(kPoints)];
    for (std::size_t at = 0; at < std::size(kPoints); ++at) {
      xs[at] = kPoints[at].x;
      ys[at] = kPoints[at].y;
    }
    double values[std::size(kPoints)];
    const PointColumns points{.Xs = xs, .Ys = ys, .Count = static_cast<int>(std::size(kPoints))};
    const PointsOutcome many = EvaluatePostfixAt(*draw, program, points, values);
    int at = 0;
    while (at < points.Count && outcomes[at].kind == Outcome::kValue) {
      FUZZ_CHECK(at < many.Evaluated);
      FUZZ_CHECK(std::memcmp(&values[at], &outcomes[at].value, sizeof(double)) == 0);
      ++at;
    }
    FUZZ_CHECK(many.Evaluated == at);
    if (at < points.Count) {
      const Outcome& failed = outcomes[at];
      FUZZ_CHECK(many.Faulted == (failed.kind == Outcome::kFault));
      if (many.Faulted) {
        FUZZ_CHECK(many.Fault == failed.fault);
      } else {
        FUZZ_CHECK(failed.errorText == many.Error);
        FUZZ_CHECK(failed.failedItem == many.FailedItem);
      }
    }
  }
  // Evaluation only reads the program.
  for (int i = 0; i < kProgramSize; ++i) {
    FUZZ_CHECK(program[i].Op == before[i].Op);
    FUZZ_CHECK(std::memcmp(&program[i].Value, &before[i].Value, sizeof(double)) == 0);
  }
  return 0;
}
