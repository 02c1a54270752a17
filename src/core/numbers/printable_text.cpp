/*
 * Walks text byte by byte, asking SequenceLength at each non-ASCII byte whether a well-formed
 * sequence starts there; PrintableText escapes what fails, FirstNonUtf8 stops at it.
 * PrintableLines collects characters in line_ and sends them through PrintableText when a newline
 * arrives or the buffer is destroyed. The destructor may still write, so the target stream must
 * outlive the buffer.
 */
#include "printable_text.h"

#include <cstdint>

namespace graph3d {
namespace {

void AppendHex(std::string& out, const char* prefix, unsigned value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out += prefix;
  // Starts at the highest digit: with four digits the shifts are 12, 8, 4 and 0, so 0x9B gives
  // 009B.
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
    out += kDigits[(value >> shift) & 0xF];
}

// The length of the well-formed UTF-8 sequence at text[at], 0 when there is none (overlong
// forms, surrogates and values past U+10FFFF are not well formed).
std::size_t SequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(at);
  std::size_t length = 0;
  // Range of the second byte, the only one that depends on the lead: E0 80 80 would be an overlong
  // U+0000, so E0 needs at least A0, and ED A0 80 would be the surrogate U+D800, so ED stops at
  // 9F.
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  return length;
}

}  // namespace

std::string PrintableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<std::uint8_t>(text[at]);
    if (lead < 0x20 || lead == 0x7F) {
      AppendHex(out, "\\x", lead, 2);
      ++at;
    } else if (lead < 0x80) {
      out += text[at++];
    } else if (const std::size_t length = SequenceLength(text, at); length == 0) {
      // Only one byte is consumed, so valid text after a broken sequence survives: E2 82 41
      // becomes \xE2\x82A.
      AppendHex(out, "\\x", lead, 2);
      ++at;
    } else if (lead == 0xC2 && static_cast<std::uint8_t>(text[at + 1]) < 0xA0) {
      // U+0080 to U+009F: the C1 controls, CSI among them.
      AppendHex(out, "\\u", static_cast<std::uint8_t>(text[at + 1]), 4);
      at += 2;
    } else {
      out.append(text.substr(at, length));
      at += length;
    }
  }
  return out;
}

std::size_t FirstNonUtf8(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    if (static_cast<std::uint8_t>(text[at]) < 0x80) {
      ++at;
      continue;
    }
    const std::size_t length = SequenceLength(text, at);
    if (length == 0) return at;
    at += length;
  }
  return std::string_view::npos;
}

PrintableLines::~PrintableLines() {
  if (!line_.empty()) WriteLine(false);
}

void PrintableLines::WriteLine(bool lineEnd) {
  target_ << PrintableText(line_);
  if (lineEnd) target_ << '\n';
  line_.clear();
}

// No put area is set, so single characters put into the stream arrive here too, and none bypasses
// line_.
PrintableLines::int_type PrintableLines::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char character = traits_type::to_char_type(c);
  if (character == '\n')
    WriteLine(true);
  else
    line_ += character;
  return c;
}

std::streamsize PrintableLines::xsputn(const char* text, std::streamsize count) {
  for (std::streamsize i = 0; i < count; ++i)
    overflow(traits_type::to_int_type(text[i]));
  return count;
}

int PrintableLines::sync() {
  // A partial line waits for its end: a UTF-8 sequence written in two pieces stays whole.
  target_.flush();
  return 0;
}

}  // namespace graph3d
