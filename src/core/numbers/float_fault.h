// Floating-point faults: the one exception type and the checked operations that raise it.
//
// Arithmetic is carried in long double (64-bit mantissa on x86-64) and stored as double.
// Every place that can fault calls one of these checks explicitly; nothing reads the
// processor's sticky status flags, which the compiler is free to move arithmetic across.
#pragma once

#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <string>

namespace graph3d {

inline constexpr const char kDivisionByZeroText[] = "Floating point division by zero";
inline constexpr const char kInvalidOperationText[] = "Invalid floating point operation";
inline constexpr const char kOverflowText[] = "Floating point overflow";

enum class FaultKind { DivisionByZero, InvalidOperation, Overflow };

class FloatFault : public std::exception {
 public:
  explicit FloatFault(FaultKind kind) : kind_(kind) {}
  FaultKind Kind() const { return kind_; }
  // The fault's exact text, without a full stop.
  const char* what() const noexcept override;

 private:
  FaultKind kind_;
};

[[noreturn]] void RaiseFault(FaultKind kind);

// What the default error handling shows for a fault: its text and a full stop.
std::string FaultBoxText(const char* faultText);

// The checked operations are inline: the run calls them several times per point, and a call
// passes its long double through memory.

// num / den. den = 0 raises division by zero, or invalid operation when num is 0 too.
inline long double CheckedDivide(long double num, long double den) {
  if (den == 0.0L) {
    RaiseFault(num == 0.0L || std::isnan(num) ? FaultKind::InvalidOperation
                                              : FaultKind::DivisionByZero);
  }
  return num / den;
}

// Square root; a negative radicand is an invalid operation.
inline long double CheckedSqrt(long double x) {
  if (x < 0.0L || std::isnan(x)) RaiseFault(FaultKind::InvalidOperation);
  return std::sqrt(x);
}

// The smallest magnitude that rounds to infinity: halfway between DBL_MAX and 2^1024 (a tie
// goes to infinity, as DBL_MAX has an odd significand).
inline constexpr long double kDoubleOverflowThreshold = 0x1.fffffffffffff8p+1023L;

// Rounds to the nearest double (ties to even). Beyond the double range is overflow;
// not-a-number is an invalid operation. Underflow passes silently.
inline double StoreDouble(long double x) {
  // Rounded to nearest, exactly the magnitudes from kDoubleOverflowThreshold up become infinity,
  // so the test can look at the stored double, without a second x87 comparison.
  const double stored = static_cast<double>(x);
  if (!(std::fabs(stored) <= std::numeric_limits<double>::max())) {
    RaiseFault(std::isnan(stored) ? FaultKind::InvalidOperation : FaultKind::Overflow);
  }
  return stored;
}

// Rounds to the nearest integer, ties to even. Outside the 32-bit range, or not a number,
// it is an invalid operation.
inline std::int32_t RoundToInt32(long double x) {
  if (std::isnan(x)) RaiseFault(FaultKind::InvalidOperation);
  // Ties to even in the default rounding mode. rint rather than nearbyint: the same value, but
  // nearbyint saves and restores the whole FPU environment.
  const long double rounded = std::rint(x);
  if (rounded < -2147483648.0L || rounded > 2147483647.0L) RaiseFault(FaultKind::InvalidOperation);
  // Through double, which holds every 32-bit integer exactly: converting a long double to an
  // integer directly switches the x87 rounding mode twice, and that costs more than the rest.
  return static_cast<std::int32_t>(static_cast<double>(rounded));
}

}  // namespace graph3d
