// Evaluation of a postfix program, with the function library and its domain tests.
//
// Arithmetic is carried in long double and every value pushed is stored through StoreDouble.
// Library functions of one argument (sin, cos, exp, ln, arctan, sqrt) and the real power are
// taken in double: their result is the very value stored, the double versions are within an
// ulp (nearly always correctly rounded), and the long double ones cost about ten times as much
// here, at every grid point.
#include <cmath>
#include <cstdint>
#include <limits>

#include "expression.h"
#include "float_fault.h"

namespace graph3d {
namespace {

// The one threshold of division, logarithm, tangent and real power.
constexpr double kThreshold = 1e-15;

// Up to this many factors a whole power is the plain product, each product rounded to a double;
// above it, repeated squaring keeps the time logarithmic in the exponent.
constexpr std::uint32_t kPlainPowerLimit = 64;

// The largest n whose factorial fits a 32-bit integer.
constexpr std::int32_t kExactFactorialLimit = 12;

// |x| < 1 on entry. arctan(x / sqrt(1 - x^2)), the formula arcsin and arccos share.
long double ArcsinFormula(double x) {
  const long double xl = x;
  const long double quotient = CheckedDivide(xl, CheckedSqrt(1.0L - xl * xl));
  return std::atan(static_cast<double>(quotient));
}

// A double already is what StoreDouble would store; only infinity (overflow) and not-a-number
// (invalid operation) fault, exactly as StoreDouble faults on them, and the test stays in the
// double registers.
inline double CheckedValue(double value) {
  if (!(std::fabs(value) <= std::numeric_limits<double>::max())) [[unlikely]]
    RaiseFault(std::isnan(value) ? FaultKind::InvalidOperation : FaultKind::Overflow);
  return value;
}

long double SquaringPower(std::uint32_t count, double x);

// IntPower, inline here because most powers in a function are squares. The first factor is x
// itself (1 times x is exact and stores as x), so the product loop starts at the second.
inline double WholePower(std::int32_t n, double x) {
  const std::uint32_t count =
      n < 0 ? 0u - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
  double product = 1.0;
  if (count == 0) {
    // x^0 = 1 for every x
  } else if (count <= kPlainPowerLimit) {
    product = CheckedValue(x);
    std::uint32_t done = 1;
    while (product != 0.0 && done < count) {
      product = StoreDouble(static_cast<long double>(product) * x);
      ++done;
    }
    // Zero stays zero; only its sign still follows the remaining factors.
    if (product == 0.0 && std::signbit(x) && (count - done) % 2 == 1) product = -product;
  } else {
    product = StoreDouble(SquaringPower(count, x));
  }
  if (n >= 0) return product;
  return StoreDouble(CheckedDivide(1.0L, product));
}

// Whether the exponent is a whole 32-bit number n. Inside the 32-bit range truncation decides it
// without rounding; outside, RoundToInt32 rounds or faults as it always does.
inline bool WholeExponent(double y, std::int32_t& n) {
  if (y >= -2147483648.0 && y <= 2147483647.0) [[likely]] {
    n = static_cast<std::int32_t>(y);  // truncates: equal to y exactly when y is whole
    return n == y;
  }
  n = RoundToInt32(y);
  return n == y;
}

// Null on success, otherwise the error text; result is set only on success.
//
// One flat switch, and the operands addressed in place: every value on the stack is a finite
// double (each push is checked), so an operator reads its operands and overwrites the lower one.
const char* Run(const TDraw3D& draw, const TPostfixProgram& program, double& result) {
  double stack[kProgramSize];  // each item pushes at most one value
  int size = 0;

  for (const TPostfixItem& item : program) {
    switch (item.Op) {
      case '%':
        if (size != 1) return kErrorEvalBadExpression;  // missing operands or a surplus
        result = stack[0];
        return nullptr;

      case '$':
        stack[size++] = CheckedValue(item.Value);
        break;
      case 'X':
        stack[size++] = CheckedValue(draw.VarX);
        break;
      case 'Y':
        stack[size++] = CheckedValue(draw.VarY);
        break;
      case 'Z':
        stack[size++] = CheckedValue(draw.VarZ);
        break;
      case 'K':
        stack[size++] = CheckedValue(draw.VarK);
        break;
      case 'T':
        stack[size++] = CheckedValue(draw.VarT);
        break;
      case 'R':
        stack[size++] = CheckedValue(draw.VarR);
        break;
      case 'S':
        stack[size++] = CheckedValue(draw.VarS);
        break;
      case 'N':
        stack[size++] = CheckedValue(draw.VarN);
        break;

      // Binary operators: y is the right operand, x the left one and the place of the result.
      case '+': {
        if (size < 2) return kErrorEvalBadExpression;
        const double y = stack[--size];
        double& x = stack[size - 1];
        x = StoreDouble(static_cast<long double>(x) + y);
        break;
      }
      case '-': {
        if (size < 2) return kErrorEvalBadExpression;
        const double y = stack[--size];
        double& x = stack[size - 1];
        x = StoreDouble(static_cast<long double>(x) - y);
        break;
      }
      case '*': {
        if (size < 2) return kErrorEvalBadExpression;
        const double y = stack[--size];
        double& x = stack[size - 1];
        x = StoreDouble(static_cast<long double>(x) * y);
        break;
      }
      case '/': {
        if (size < 2) return kErrorEvalBadExpression;
        const double y = stack[--size];
        double& x = stack[size - 1];
        if (std::fabs(y) < kThreshold) return kErrorDivisionByZero;
        x = StoreDouble(CheckedDivide(x, y));
        break;
      }
      case '^': {
        if (size < 2) return kErrorEvalBadExpression;
        const double y = stack[--size];
        double& x = stack[size - 1];
        std::int32_t n;
        if (WholeExponent(y, n)) {
          x = WholePower(n, x);
        } else {
          if (x <= kThreshold) return kErrorRealPowerBase;
          x = CheckedValue(std::pow(x, y));  // e^(y ln x)
        }
        break;
      }

      // Functions: x is the argument and the place of the result.
      case kCodeUnaryMinus:
        if (size < 1) return kErrorEvalBadExpression;
        stack[size - 1] = -stack[size - 1];
        break;
      case kCodeSin:
        if (size < 1) return kErrorEvalBadExpression;
        stack[size - 1] = CheckedValue(std::sin(stack[size - 1]));
        break;
      case kCodeCos:
        if (size < 1) return kErrorEvalBadExpression;
        stack[size - 1] = CheckedValue(std::cos(stack[size - 1]));
        break;
      case kCodeExp:
        if (size < 1) return kErrorEvalBadExpression;
        stack[size - 1] = CheckedValue(std::exp(stack[size - 1]));
        break;
      case kCodeLn: {
        if (size < 1) return kErrorEvalBadExpression;
        double& x = stack[size - 1];
        if (x <= kThreshold) return kErrorLogArgument;
        x = CheckedValue(std::log(x));
        break;
      }
      case kCodeArctan:
        if (size < 1) return kErrorEvalBadExpression;
        stack[size - 1] = CheckedValue(std::atan(stack[size - 1]));
        break;
      case kCodeTan: {
        if (size < 1) return kErrorEvalBadExpression;
        double& x = stack[size - 1];
        const double cosine = std::cos(x);
        if (std::fabs(cosine) <= kThreshold) return kErrorTangent;
        x = StoreDouble(CheckedDivide(std::sin(x), cosine));
        break;
      }
      case kCodeSqr: {
        if (size < 1) return kErrorEvalBadExpression;
        double& x = stack[size - 1];
        x = StoreDouble(static_cast<long double>(x) * x);
        break;
      }
      case kCodeSqrt: {
        if (size < 1) return kErrorEvalBadExpression;
        double& x = stack[size - 1];
        if (x < 0.0) return kErrorSqrtArgument;
        x = CheckedValue(std::sqrt(x));
        break;
      }
      case kCodeAbs:
        if (size < 1) return kErrorEvalBadExpression;
        stack[size - 1] = std::fabs(stack[size - 1]);
        break;
      case kCodeArcsin: {
        if (size < 1) return kErrorEvalBadExpression;
        double& x = stack[size - 1];
        if (std::fabs(x) > 1.0) return kErrorArcsinArgument;
        if (x == 1.0) {
          x = kHalfPi;
        } else if (x == -1.0) {
          x = -kHalfPi;
        } else {
          x = StoreDouble(ArcsinFormula(x));
        }
        break;
      }
      case kCodeArccos: {
        if (size < 1) return kErrorEvalBadExpression;
        double& x = stack[size - 1];
        if (std::fabs(x) > 1.0) return kErrorArccosArgument;
        if (x == 1.0) {
          x = 0.0;
        } else if (x == -1.0) {
          x = kPi;
        } else {
          x = StoreDouble(static_cast<long double>(kHalfPi) - ArcsinFormula(x));
        }
        break;
      }
      case kCodeFactorial: {
        if (size < 1) return kErrorEvalBadExpression;
        double& x = stack[size - 1];
        if (x < 0.0 || x != std::trunc(x)) return kErrorFactorialArgument;
        x = Factorial(RoundToInt32(x));
        break;
      }

      default:  // no byte a conversion produces
        return kErrorEvalBadExpression;
    }
  }
  // A program without an end marker ends with its last item.
  if (size != 1) return kErrorEvalBadExpression;
  result = stack[0];
  return nullptr;
}

// |x|^count by repeated squaring; leaving the long double range ends in infinity or zero,
// which the caller's store turns into the fault the plain product would raise.
long double SquaringPower(std::uint32_t count, double x) {
  long double base = x;
  long double product = 1.0L;
  while (true) {
    if (count & 1u) product *= base;
    count >>= 1;
    if (count == 0) return product;
    base *= base;
  }
}

}  // namespace

double EvaluatePostfix(const TDraw3D& draw, const TPostfixProgram& program,
                       std::string& errorText) {
  if (!errorText.empty()) {
    if (errorText == kErrorBadExpression || errorText == kErrorBadNumber ||
        errorText == kErrorTooLong) {
      return 0.0;
    }
    errorText.clear();
  }
  double result = 0.0;
  if (const char* error = Run(draw, program, result)) {
    errorText = error;
    return 0.0;
  }
  return result;
}

double IntPower(std::int32_t n, double x) {
  return WholePower(n, x);
}

double Factorial(std::int32_t n) {
  if (n <= kExactFactorialLimit) {
    std::int32_t product = 1;
    for (std::int32_t factor = 2; factor <= n; ++factor)
      product *= factor;
    return product;
  }
  long double product = 479001600.0L;  // 12!
  for (std::int32_t factor = kExactFactorialLimit + 1; factor <= n; ++factor) {
    product *= factor;
    StoreDouble(product);  // raises as soon as the product leaves the double range
  }
  return StoreDouble(product);
}

}  // namespace graph3d
