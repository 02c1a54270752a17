// The arithmetic of a postfix program's items, shared by every walk of it: each operator and
// function with its domain test, in long double and stored as double.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "draw_state.h"
#include "expression.h"
#include "float_fault.h"

namespace graph3d::postfix {

inline constexpr double kThreshold = kDomainThreshold;

// Up to this many factors a whole power is the plain product, each product rounded to a double;
// above it, repeated squaring keeps the time logarithmic in the exponent.
inline constexpr std::uint32_t kPlainPowerLimit = 64;

// |x| < 1 on entry. arctan(x / sqrt(1 - x^2)), the formula arcsin and arccos share.
inline long double ArcsinFormula(double x) {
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

// |x|^count by repeated squaring; leaving the long double range ends in infinity or zero,
// which the caller's store turns into the fault the plain product would raise.
inline long double SquaringPower(std::uint32_t count, double x) {
  long double base = x;
  long double product = 1.0L;
  while (true) {
    if (count & 1u) product *= base;
    count >>= 1;
    if (count == 0) return product;
    base *= base;
  }
}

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

// x := x op y for the five binary operators; null, or the error text. x and y are finite.
template <std::uint8_t kOp>
inline const char* Binary(double& x, double y) {
  if constexpr (kOp == '+') {
    x = StoreDouble(static_cast<long double>(x) + y);
  } else if constexpr (kOp == '-') {
    x = StoreDouble(static_cast<long double>(x) - y);
  } else if constexpr (kOp == '*') {
    x = StoreDouble(static_cast<long double>(x) * y);
  } else if constexpr (kOp == '/') {
    if (std::fabs(y) < kThreshold) return kErrorDivisionByZero;
    x = StoreDouble(static_cast<long double>(x) / y);  // y is not zero here
  } else {
    static_assert(kOp == '^');
    // The common square, without the general whole power's loop: x^2 stores x times x, zero and the
    // sign of a zero included.
    if (y == 2.0) {
      x = StoreDouble(static_cast<long double>(x) * x);
      return nullptr;
    }
    std::int32_t n;
    if (WholeExponent(y, n)) {
      x = WholePower(n, x);
    } else {
      if (x <= kThreshold) return kErrorRealPowerBase;
      x = CheckedValue(std::pow(x, y));  // e^(y ln x)
    }
  }
  return nullptr;
}

// Not a binary operator: nothing was applied.
inline constexpr char kNotBinary[] = "";

// The one dispatch of the binary operators: x := x op y, null, or the error text, or kNotBinary
// when op is none of the five.
[[gnu::always_inline]] inline const char* ApplyBinary(std::uint8_t op, double& x, double y) {
  switch (op) {
    case '+':
      return Binary<'+'>(x, y);
    case '-':
      return Binary<'-'>(x, y);
    case '*':
      return Binary<'*'>(x, y);
    case '/':
      return Binary<'/'>(x, y);
    case '^':
      return Binary<'^'>(x, y);
    default:
      return kNotBinary;
  }
}

// x := f(x) for the functions of one argument; null, or the error text of the domain test.
// x is finite.
template <std::uint8_t kCode>
[[gnu::always_inline]] inline const char* Function(double& x) {
  if constexpr (kCode == kCodeUnaryMinus) {
    x = -x;
  } else if constexpr (kCode == kCodeSin) {
    x = CheckedValue(std::sin(x));
  } else if constexpr (kCode == kCodeCos) {
    x = CheckedValue(std::cos(x));
  } else if constexpr (kCode == kCodeExp) {
    x = CheckedValue(std::exp(x));
  } else if constexpr (kCode == kCodeLn) {
    if (x <= kThreshold) return kErrorLogArgument;
    x = CheckedValue(std::log(x));
  } else if constexpr (kCode == kCodeArctan) {
    x = CheckedValue(std::atan(x));
  } else if constexpr (kCode == kCodeTan) {
    const double cosine = std::cos(x);
    if (std::fabs(cosine) <= kThreshold) return kErrorTangent;
    x = StoreDouble(CheckedDivide(std::sin(x), cosine));
  } else if constexpr (kCode == kCodeSqr) {
    x = StoreDouble(static_cast<long double>(x) * x);
  } else if constexpr (kCode == kCodeSqrt) {
    if (x < 0.0) return kErrorSqrtArgument;
    x = CheckedValue(std::sqrt(x));
  } else if constexpr (kCode == kCodeAbs) {
    x = std::fabs(x);
  } else if constexpr (kCode == kCodeArcsin) {
    if (std::fabs(x) > 1.0) return kErrorArcsinArgument;
    if (x == 1.0) {
      x = kHalfPi;
    } else if (x == -1.0) {
      x = -kHalfPi;
    } else {
      x = StoreDouble(ArcsinFormula(x));
    }
  } else if constexpr (kCode == kCodeArccos) {
    if (std::fabs(x) > 1.0) return kErrorArccosArgument;
    if (x == 1.0) {
      x = 0.0;
    } else if (x == -1.0) {
      x = kPi;
    } else {
      x = StoreDouble(static_cast<long double>(kHalfPi) - ArcsinFormula(x));
    }
  } else {
    static_assert(kCode == kCodeFactorial);
    if (x < 0.0 || x != std::trunc(x)) return kErrorFactorialArgument;
    x = Factorial(RoundToInt32(x));
  }
  return nullptr;
}

// The state's variable a variable's item reads, or null for any other byte.
inline double TDraw3D::*VariableOf(std::uint8_t op) {
  switch (op) {
    case 'X':
      return &TDraw3D::VarX;
    case 'Y':
      return &TDraw3D::VarY;
    case 'Z':
      return &TDraw3D::VarZ;
    case 'K':
      return &TDraw3D::VarK;
    case 'T':
      return &TDraw3D::VarT;
    case 'R':
      return &TDraw3D::VarR;
    case 'S':
      return &TDraw3D::VarS;
    case 'N':
      return &TDraw3D::VarN;
    default:
      return nullptr;
  }
}

// The start of every evaluation: a conversion error handed in comes back untouched (true);
// an earlier evaluation's error is cleared.
inline bool HandsConversionErrorBack(std::string& errorText) {
  if (errorText.empty()) return false;
  if (errorText == kErrorBadExpression || errorText == kErrorBadNumber ||
      errorText == kErrorTooLong)
    return true;
  errorText.clear();
  return false;
}

}  // namespace graph3d::postfix
