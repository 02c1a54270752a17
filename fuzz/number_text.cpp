// Any bytes as a field text: ParseNumber, then the two-decimal text of the value it yields.
#include "number_text.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "float_fault.h"
#include "fuzz_check.h"

using namespace graph3d;

namespace {

// The two-decimal text: blanks, an optional minus, digits, '.', exactly two digits.
bool IsFixed2Text(const std::string& text) {
  if (text.size() < 4) return false;
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ')
    ++i;
  if (i < text.size() && text[i] == '-') ++i;
  const std::size_t firstDigit = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9')
    ++i;
  if (i == firstDigit || i + 3 != text.size() || text[i] != '.') return false;
  return text[i + 1] >= '0' && text[i + 1] <= '9' && text[i + 2] >= '0' && text[i + 2] <= '9';
}

// strtod as a second opinion on texts both accept. Tolerant: the conversion rounds twice.
void CompareWithStrtod(const std::string& text, double value) {
  if (text.find('\0') != std::string::npos) return;
  errno = 0;
  char* end = nullptr;
  const double reference = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size()) return;  // e.g. '.', 'e5': numbers only here
  if (errno == ERANGE || std::fabs(reference) < DBL_MIN * 1e3) return;
  FUZZ_CHECK(std::fabs(value - reference) <= 1e-12 * std::fabs(reference));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  ParsedNumber parsed;
  try {
    parsed = ParseNumber(text);
  } catch (const FloatFault& fault) {
    // The only fault a conversion may raise; the panel's default error box would show it.
    FUZZ_CHECK(fault.Kind() == FaultKind::Overflow);
    return 0;
  }
  FUZZ_CHECK(std::isfinite(parsed.Value));
  FUZZ_CHECK(parsed.ErrorPos >= 0 && static_cast<std::size_t>(parsed.ErrorPos) <= size + 1);
  if (parsed.ErrorPos == 0) {
    CompareWithStrtod(text, parsed.Value);
  } else {
    FUZZ_CHECK(parsed.Value >= 0);  // the failure value carries no sign
  }

  // Every finite double has a two-decimal text; writing it must never fault.
  std::string fixed;
  try {
    fixed = FormatFixed2(parsed.Value);
  } catch (const FloatFault&) {
    FUZZ_CHECK(!"FormatFixed2 faulted on a finite value");
  }
  FUZZ_CHECK(IsFixed2Text(fixed));
  // Read back, the text is the value to the nearest hundredth.
  const ParsedNumber back = ParseNumber(fixed);
  FUZZ_CHECK(back.ErrorPos == 0);
  FUZZ_CHECK(std::fabs(back.Value - parsed.Value) <= 0.005 + 1e-15 * std::fabs(parsed.Value));
  FUZZ_CHECK((fixed.find('-') != std::string::npos) == (parsed.Value < 0));
  return 0;
}
