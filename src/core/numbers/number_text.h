// Text to number with '.' as the decimal point whatever the locale, and the two-decimal
// fixed-point text of the panel's top edge.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace graph3d {

struct ParsedNumber {
  double Value = 0.0;
  // 0 when the whole text is a number, else the 1-based position where it stops being one.
  std::int32_t ErrorPos = 0;
};

// On failure Value holds the digits read so far as a whole number (no point, sign or
// exponent applied). A value too large for a double raises the overflow fault.
ParsedNumber ParseNumber(std::string_view text);

// Two digits after the point, at least four characters, blanks on the left, a minus sign
// for every negative value (also "-0.00"); halves are rounded away from zero.
std::string FormatFixed2(double value);

// Fixed-point text of a value already rounded to the given decimals, without trailing zeros
// and without a minus sign on zero: the texts written into the panel's fields by hand-turning
// and fitting, which ParseNumber reads back as the value.
std::string PlainFixedText(double value, int decimals);

}  // namespace graph3d
