#include "float_fault.h"

#include <cmath>

namespace graph3d {

const char* FloatFault::what() const noexcept {
  switch (kind_) {
    case FaultKind::DivisionByZero:
      return kDivisionByZeroText;
    case FaultKind::InvalidOperation:
      return kInvalidOperationText;
    case FaultKind::Overflow:
      return kOverflowText;
  }
  return kInvalidOperationText;
}

void RaiseFault(FaultKind kind) {
  throw FloatFault(kind);
}

long double CheckedDivide(long double num, long double den) {
  if (den == 0.0L) {
    RaiseFault(num == 0.0L || std::isnan(num) ? FaultKind::InvalidOperation
                                              : FaultKind::DivisionByZero);
  }
  return num / den;
}

long double CheckedSqrt(long double x) {
  if (x < 0.0L || std::isnan(x)) RaiseFault(FaultKind::InvalidOperation);
  return std::sqrt(x);
}

double StoreDouble(long double x) {
  // The smallest magnitude that rounds to infinity: halfway between DBL_MAX and 2^1024
  // (a tie goes to infinity, as DBL_MAX has an odd significand).
  static constexpr long double kOverflowThreshold = 0x1.fffffffffffff8p+1023L;
  if (std::isnan(x)) RaiseFault(FaultKind::InvalidOperation);
  if (std::fabs(x) >= kOverflowThreshold) RaiseFault(FaultKind::Overflow);
  return static_cast<double>(x);
}

std::int32_t RoundToInt32(long double x) {
  if (std::isnan(x)) RaiseFault(FaultKind::InvalidOperation);
  // Ties to even in the default rounding mode. rint rather than nearbyint: the same value, but
  // nearbyint saves and restores the whole FPU environment, and the run rounds every point.
  const long double rounded = std::rint(x);
  if (rounded < -2147483648.0L || rounded > 2147483647.0L) RaiseFault(FaultKind::InvalidOperation);
  return static_cast<std::int32_t>(rounded);
}

}  // namespace graph3d
