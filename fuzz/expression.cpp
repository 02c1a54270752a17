// Any bytes as a function text: BuildPostfix once, then EvaluatePostfix at a handful of (x, y),
// as the plotting run does. Faults are caught at each point as the application would.
#include "expression.h"

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "draw_state.h"
#include "float_fault.h"
#include "fuzz_check.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // On the heap, so that a write past the state's end meets the sanitizer's red zone.
  auto draw = std::make_unique<TDraw3D>();

  std::string errorText;
  TPostfixProgram program;
  try {
    BuildPostfix(*draw, text, errorText, program);
  } catch (const FloatFault& fault) {
    FUZZ_CHECK(fault.Kind() == FaultKind::Overflow);  // a number beyond the double range
    return 0;
  }
  const bool compiled = errorText.empty();
  FUZZ_CHECK(compiled || IsConversionError(errorText));
  if (compiled) CheckProgramShape(program);
  const TPostfixProgram before = program;

  for (const Point& point : kPoints) {
    draw->VarX = point.x;
    draw->VarY = point.y;
    const std::string handedIn = errorText;
    double z = 0.0;
    try {
      z = EvaluatePostfix(*draw, program, errorText);
    } catch (const FloatFault&) {
      FUZZ_CHECK(compiled);
      errorText.clear();  // the run is abandoned; the next one starts afresh
      continue;
    }
    if (!compiled) {
      // A conversion error comes back from every evaluation untouched.
      FUZZ_CHECK(errorText == handedIn);
    } else if (errorText.empty()) {
      // Faults are raised, never turned into infinities or not-a-number.
      FUZZ_CHECK(std::isfinite(z));
    } else {
      FUZZ_CHECK(IsEvaluationError(errorText));
    }
  }
  // Evaluation only reads the program.
  for (int i = 0; i < kProgramSize; ++i) {
    FUZZ_CHECK(program[i].Op == before[i].Op);
    FUZZ_CHECK(std::memcmp(&program[i].Value, &before[i].Value, sizeof(double)) == 0);
  }
  return 0;
}
