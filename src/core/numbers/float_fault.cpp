/*
 * Maps a fault kind to its fixed text and throws it; the texts are static arrays, so the pointer
 * from what() stays valid after the exception is gone.
 */
#include "float_fault.h"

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

std::string FaultBoxText(const char* faultText) {
  return std::string(faultText) + '.';
}

void RaiseFault(FaultKind kind) {
  throw FloatFault(kind);
}

}  // namespace graph3d
