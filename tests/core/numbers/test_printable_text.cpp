/*
 * Checks the escaping of text bound for a terminal, for a whole string through PrintableText and
 * piece by piece through PrintableStream. Control characters and bytes that are not valid UTF-8
 * come out as visible hex escapes, while other characters pass unchanged. The stream differs in
 * letting line feeds through.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "printable_text.h"

namespace graph3d {
namespace {

TEST(PrintableText, EscapesWhatATerminalWouldObey) {
  const struct Case {
    const char* name;
    // A std::string, because a plain literal would end at the NUL; that case passes its length of
    // 7.
    std::string text;
    std::string printed;
  } cases[] = {
      {"plain", "sin(x)*exp(-y^2)", "sin(x)*exp(-y^2)"},
      {"Czech and quotes stay", "Chybný výraz 'ž' \"ě\" \\", "Chybný výraz 'ž' \"ě\" \\"},
      {"title and clear screen", "x+\x1b]0;title\a\x1b[2J", "x+\\x1B]0;title\\x07\\x1B[2J"},
      {"NUL, tab, line ends, DEL", std::string("a\0b\t\r\n\x7f", 7), "a\\x00b\\x09\\x0D\\x0A\\x7F"},
      {"C1 CSI as UTF-8",
       "a\xc2\x9b"
       "2J",
       "a\\u009B2J"},
      {"first character past the C1 range", "\xc2\xa0", "\xc2\xa0"},
      {"a lone 8-bit CSI",
       "a\x9b"
       "2J",
       "a\\x9B2J"},
      {"cut sequence at the end", "\xc5", "\\xC5"},
      {"overlong slash", "\xc0\xaf", "\\xC0\\xAF"},
      {"surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
      {"four bytes", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PrintableText(c.text), c.printed);
    // Printing it again shows the same.
    EXPECT_EQ(PrintableText(c.printed), c.printed);
  }
}

TEST(PrintableLines, KeepsLineEndsAndEscapesTheRest) {
  std::ostringstream terminal;
  {
    PrintableStream errors(terminal);
    errors << "one \x1b[2J" << '\n'
           << "Chybn"
           << "\xc3";
    // The flush falls between the two bytes of ý, so the lone first byte has to be held back,
    // neither written nor escaped.
    errors.flush();
    // A sequence written in two pieces is not escaped as two broken ones.
    errors << "\xbd"
           << " \r\n"
           << "last\a";
  }
  // Read after errors is destroyed: the last piece has no line end and must have arrived all the
  // same.
  EXPECT_EQ(terminal.str(), "one \\x1B[2J\nChybný \\x0D\nlast\\x07");
}

}  // namespace
}  // namespace graph3d
