#include "number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "float_fault.h"

namespace graph3d {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Digits beyond this magnitude are counted, not accumulated, so the long double never
// overflows before the final store reports it.
constexpr long double kAccumulatorLimit = 1e4900L;
// Keeps the exponent arithmetic far from integer overflow; 10^±kExponentLimit is far outside
// the long double range anyway.
constexpr long kExponentLimit = 1000000;

// 10^k exactly, for the small k that long double holds without rounding.
long double PowerOfTen(long k) {
  static const std::array<long double, 28> exact = [] {
    std::array<long double, 28> table{};
    long double p = 1.0L;
    for (long double& entry : table) {
      entry = p;
      p *= 10.0L;
    }
    return table;
  }();
  if (k < static_cast<long>(exact.size())) return exact[k];
  return std::pow(10.0L, static_cast<long double>(k));
}

long double Scale(long double value, long power) {
  if (value == 0.0L) return 0.0L;
  if (power >= 0) return value * PowerOfTen(power);
  while (power < -4000) {  // 10^4000 still fits; split larger divisors so nothing becomes 0/inf
    value /= 1e4000L;
    power += 4000;
  }
  return value / PowerOfTen(-power);
}

struct Accumulator {
  long double value = 0.0L;
  long dropped = 0;  // digits past kAccumulatorLimit, each worth a factor of ten

  void Add(char digit) {
    if (value < kAccumulatorLimit) {
      value = value * 10.0L + (digit - '0');
    } else if (dropped < kExponentLimit) {
      ++dropped;
    }
  }
  double Whole() const { return StoreDouble(Scale(value, dropped)); }
};

}  // namespace

ParsedNumber ParseNumber(std::string_view text) {
  const std::size_t length = text.size();
  std::size_t pos = 0;
  Accumulator digits;
  const auto fail = [&](std::size_t index) {
    return ParsedNumber{digits.Whole(), static_cast<std::int32_t>(index + 1)};
  };

  while (pos < length && text[pos] == ' ')
    ++pos;
  bool negative = false;
  if (pos < length && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  if (pos == length) return fail(length);

  while (pos < length && IsDigit(text[pos]))
    digits.Add(text[pos++]);
  long fractionDigits = 0;
  if (pos < length && text[pos] == '.') {
    ++pos;
    while (pos < length && IsDigit(text[pos])) {
      // Past the accumulator's limit a fraction digit changes nothing that a double can hold.
      if (digits.value < kAccumulatorLimit && fractionDigits < kExponentLimit) {
        digits.Add(text[pos]);
        ++fractionDigits;
      }
      ++pos;
    }
  }

  long exponent = 0;
  if (pos < length) {
    if (text[pos] != 'E' && text[pos] != 'e') return fail(pos);
    ++pos;
    bool exponentNegative = false;
    if (pos < length && (text[pos] == '+' || text[pos] == '-')) {
      exponentNegative = text[pos] == '-';
      ++pos;
    }
    if (pos == length) return fail(length);
    if (!IsDigit(text[pos])) return fail(pos);
    while (pos < length && IsDigit(text[pos])) {
      if (exponent < kExponentLimit) exponent = exponent * 10 + (text[pos] - '0');
      ++pos;
    }
    if (pos < length) return fail(pos);
    if (exponentNegative) exponent = -exponent;
  }

  long double value = Scale(digits.value, exponent - fractionDigits + digits.dropped);
  if (negative) value = -value;
  return ParsedNumber{StoreDouble(value), 0};
}

std::string FormatFixed2(double value) {
  const bool negative = value < 0.0;
  const double magnitude = std::fabs(value);

  // The decimal expansion, cut (and rounded to nearest) at 17 places below 10, else at 18
  // significant digits, as integer digits and fraction digits.
  std::string whole;
  std::string fraction;
  // to_chars, unlike printf, writes '.' whatever locale the desktop has set.
  char buffer[64];
  if (magnitude < 10.0) {
    const std::string text(
        buffer,
        std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::fixed, 17).ptr);
    const std::size_t point = text.find('.');
    whole = text.substr(0, point);
    fraction = text.substr(point + 1);
  } else {
    const std::string text(buffer, std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                                 std::chars_format::scientific, 17)
                                       .ptr);
    const std::size_t e = text.find('e');
    const std::string significand = text.substr(0, 1) + text.substr(2, e - 2);  // 18 digits
    const long decimalExponent = std::strtol(text.c_str() + e + 1, nullptr, 10);
    const std::size_t wholeDigits = static_cast<std::size_t>(decimalExponent) + 1;
    if (wholeDigits >= significand.size()) {
      whole = significand + std::string(wholeDigits - significand.size(), '0');
    } else {
      whole = significand.substr(0, wholeDigits);
      fraction = significand.substr(wholeDigits);
    }
  }
  fraction.resize(std::max<std::size_t>(fraction.size(), 3), '0');

  // Half away from zero at two places: a third digit of 5 or more carries upward.
  std::string digits = whole + fraction.substr(0, 2);
  if (fraction[2] >= '5') {
    std::size_t i = digits.size();
    while (i > 0) {
      --i;
      if (digits[i] == '9') {
        digits[i] = '0';
      } else {
        ++digits[i];
        break;
      }
      if (i == 0) digits.insert(digits.begin(), '1');
    }
  }
  std::string result = digits.substr(0, digits.size() - 2) + "." + digits.substr(digits.size() - 2);
  if (negative) result.insert(result.begin(), '-');
  if (result.size() < 4) result.insert(0, 4 - result.size(), ' ');
  return result;
}

std::string PlainFixedText(double value, int decimals) {
  // Rounded to the decimals already, so only -0 itself would print with a sign.
  if (value == 0.0) value = 0.0;
  // to_chars, unlike printf, writes '.' whatever locale the desktop has set.
  char text[400];
  int length = static_cast<int>(
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr -
      text);
  if (decimals > 0) {
    while (text[length - 1] == '0')
      --length;
    if (text[length - 1] == '.') --length;
  }
  return std::string(text, static_cast<std::size_t>(length));
}

}  // namespace graph3d
