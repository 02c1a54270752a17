// Evaluation of a postfix program, with the function library and its domain tests.
//
// Arithmetic is carried in long double and every value pushed is stored through StoreDouble.
// Library functions of one argument (sin, cos, exp, ln, arctan, sqrt) and the real power are
// taken in double: their result is the very value stored, the double versions are within an
// ulp (nearly always correctly rounded), and the long double ones cost about ten times as much
// here, at every grid point.
#include <cmath>
#include <cstdint>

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

// Null on success, otherwise the error text; result is set only on success.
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
        stack[size++] = StoreDouble(item.Value);
        break;
      case 'X':
        stack[size++] = StoreDouble(draw.VarX);
        break;
      case 'Y':
        stack[size++] = StoreDouble(draw.VarY);
        break;
      case 'Z':
        stack[size++] = StoreDouble(draw.VarZ);
        break;
      case 'K':
        stack[size++] = StoreDouble(draw.VarK);
        break;
      case 'T':
        stack[size++] = StoreDouble(draw.VarT);
        break;
      case 'R':
        stack[size++] = StoreDouble(draw.VarR);
        break;
      case 'S':
        stack[size++] = StoreDouble(draw.VarS);
        break;
      case 'N':
        stack[size++] = StoreDouble(draw.VarN);
        break;

      case '+':
      case '-':
      case '*':
      case '/':
      case '^': {
        if (size < 2) return kErrorEvalBadExpression;
        const double y = stack[--size];
        const double x = stack[size - 1];
        const long double xl = x;
        double value;
        switch (item.Op) {
          case '+':
            value = StoreDouble(xl + y);
            break;
          case '-':
            value = StoreDouble(xl - y);
            break;
          case '*':
            value = StoreDouble(xl * y);
            break;
          case '/':
            if (std::fabs(y) < kThreshold) return kErrorDivisionByZero;
            value = StoreDouble(CheckedDivide(xl, y));
            break;
          default: {
            const std::int32_t n = RoundToInt32(y);
            if (n == y) {
              value = IntPower(n, x);
            } else {
              if (x <= kThreshold) return kErrorRealPowerBase;
              value = StoreDouble(std::pow(x, y));  // e^(y ln x)
            }
            break;
          }
        }
        stack[size - 1] = value;
        break;
      }

      case kCodeUnaryMinus:
      case kCodeSin:
      case kCodeCos:
      case kCodeExp:
      case kCodeLn:
      case kCodeArctan:
      case kCodeTan:
      case kCodeSqr:
      case kCodeSqrt:
      case kCodeAbs:
      case kCodeArcsin:
      case kCodeArccos:
      case kCodeFactorial: {
        if (size < 1) return kErrorEvalBadExpression;
        const double x = stack[size - 1];
        double value;
        switch (item.Op) {
          case kCodeUnaryMinus:
            value = -x;
            break;
          case kCodeSin:
            value = StoreDouble(std::sin(x));
            break;
          case kCodeCos:
            value = StoreDouble(std::cos(x));
            break;
          case kCodeExp:
            value = StoreDouble(std::exp(x));
            break;
          case kCodeLn:
            if (x <= kThreshold) return kErrorLogArgument;
            value = StoreDouble(std::log(x));
            break;
          case kCodeArctan:
            value = StoreDouble(std::atan(x));
            break;
          case kCodeTan: {
            const double cosine = std::cos(x);
            if (std::fabs(cosine) <= kThreshold) return kErrorTangent;
            value = StoreDouble(CheckedDivide(std::sin(x), cosine));
            break;
          }
          case kCodeSqr:
            value = StoreDouble(static_cast<long double>(x) * x);
            break;
          case kCodeSqrt:
            if (x < 0.0) return kErrorSqrtArgument;
            value = StoreDouble(std::sqrt(x));
            break;
          case kCodeAbs:
            value = std::fabs(x);
            break;
          case kCodeArcsin:
            if (std::fabs(x) > 1.0) return kErrorArcsinArgument;
            if (x == 1.0) {
              value = kHalfPi;
            } else if (x == -1.0) {
              value = -kHalfPi;
            } else {
              value = StoreDouble(ArcsinFormula(x));
            }
            break;
          case kCodeArccos:
            if (std::fabs(x) > 1.0) return kErrorArccosArgument;
            if (x == 1.0) {
              value = 0.0;
            } else if (x == -1.0) {
              value = kPi;
            } else {
              value = StoreDouble(static_cast<long double>(kHalfPi) - ArcsinFormula(x));
            }
            break;
          default:  // kCodeFactorial
            if (x < 0.0 || x != std::trunc(x)) return kErrorFactorialArgument;
            value = Factorial(RoundToInt32(x));
            break;
        }
        stack[size - 1] = value;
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
  const std::uint32_t count =
      n < 0 ? 0u - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
  double product = 1.0;
  if (count <= kPlainPowerLimit) {
    for (std::uint32_t done = 1; done <= count; ++done) {
      product = StoreDouble(static_cast<long double>(product) * x);
      if (product == 0.0) {
        // Zero stays zero; only its sign still follows the remaining factors.
        if (std::signbit(x) && (count - done) % 2 == 1) product = -product;
        break;
      }
    }
  } else {
    product = StoreDouble(SquaringPower(count, x));
  }
  if (n >= 0) return product;
  return StoreDouble(CheckedDivide(1.0L, product));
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
