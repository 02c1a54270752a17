// Floating-point faults: the one exception type and the checked operations that raise it.
//
// Arithmetic is carried in long double (64-bit mantissa on x86-64) and stored as double.
// Every place that can fault calls one of these checks explicitly; nothing reads the
// processor's sticky status flags, which the compiler is free to move arithmetic across.
#pragma once

#include <cstdint>
#include <exception>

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

// num / den. den = 0 raises division by zero, or invalid operation when num is 0 too.
long double CheckedDivide(long double num, long double den);

// Square root; a negative radicand is an invalid operation.
long double CheckedSqrt(long double x);

// Rounds to the nearest double (ties to even). Beyond the double range is overflow;
// not-a-number is an invalid operation. Underflow passes silently.
double StoreDouble(long double x);

// Rounds to the nearest integer, ties to even. Outside the 32-bit range, or not a number,
// it is an invalid operation.
std::int32_t RoundToInt32(long double x);

}  // namespace graph3d
