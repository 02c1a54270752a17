// Texts from the user or from files, made safe to print on a terminal: a control character
// (C0, DEL, C1) or a byte that is not UTF-8 shows as an escape, so no text can retitle, clear or
// reprogram the terminal it is printed on. Every message to standard error goes through it.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace graph3d {

// Each control character and each byte outside a well-formed UTF-8 sequence becomes "\xHH"
// (a C1 control in UTF-8 becomes "\u0080" to "\u009F"); everything else, '\' included, is kept,
// so escaping twice changes nothing more.
std::string PrintableText(std::string_view text);

// The offset of the first byte that is not part of a well-formed UTF-8 sequence; npos when the
// whole text is UTF-8.
std::size_t FirstNonUtf8(std::string_view text);

// A stream buffer that writes to target line by line, each line made printable; the line ends
// themselves are kept. A last line without its end goes out at destruction.
class PrintableLines final : public std::streambuf {
 public:
  explicit PrintableLines(std::ostream& target) : target_(target) {}
  ~PrintableLines() override;
  PrintableLines(const PrintableLines&) = delete;
  PrintableLines& operator=(const PrintableLines&) = delete;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  void WriteLine(bool lineEnd);

  std::ostream& target_;
  std::string line_;
};

// An output stream over PrintableLines.
class PrintableStream final : public std::ostream {
 public:
  explicit PrintableStream(std::ostream& target) : std::ostream(nullptr), lines_(target) {
    rdbuf(&lines_);
  }
  ~PrintableStream() override { flush(); }

 private:
  PrintableLines lines_;
};

}  // namespace graph3d
