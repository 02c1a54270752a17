// What the fuzz targets share: a check that stops the fuzzer with a readable message, and the
// texts the core may hand to an error box.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "expression.h"
#include "plot_run.h"

namespace graph3d::fuzz {

// A broken promise of the core is a finding like a crash: abort so libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (false)

inline bool IsConversionError(const std::string& text) {
  return text == kErrorBadExpression || text == kErrorBadNumber || text == kErrorTooLong;
}

inline bool IsEvaluationError(const std::string& text) {
  for (const char* known : {kErrorEvalBadExpression, kErrorDivisionByZero, kErrorRealPowerBase,
                            kErrorLogArgument, kErrorTangent, kErrorSqrtArgument,
                            kErrorArcsinArgument, kErrorArccosArgument, kErrorFactorialArgument}) {
    if (text == known) return true;
  }
  return false;
}

// Every text the plotting run may show in its "Error" box.
inline bool IsRunError(const std::string& text) {
  return IsConversionError(text) || IsEvaluationError(text) || text == kErrorLimitsMustDiffer;
}

}  // namespace graph3d::fuzz
