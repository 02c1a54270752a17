/*
 * Turns plot settings into TOML text and back, and moves that text to and from disk. Reading goes
 * from ReadPlotFile to ParsePlotText, which turns away unsuitable bytes before the TOML parser
 * sees them and then hands each known table to a Read... function. These share one Reader, which
 * keeps the first error and a capped list of warnings, so after a failure the callers just unwind.
 * Writing goes the other way: WritePlotFile checks the texts, PlotFileText lays them out, and a
 * temporary file is renamed over the target. The key tables serve both directions, so a panel or
 * parameter key has the same spelling when read and when written.
 */
#include "plot_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>

#include "printable_text.h"

// The library whole in this file, reporting parse errors as values: nothing throws out of the
// reader, and the program needs no shared library of it.
#define TOML_HEADER_ONLY 1
#define TOML_EXCEPTIONS 0
#include <toml++/toml.h>

namespace graph3d {
namespace {

// Ties a key to the string it fills through a pointer to member, so that reading, writing and the
// text check can loop over one table. A new panel field needs just a row in kPanelKeys to take
// part in all three.
struct TextKey {
  const char* name;
  std::string PanelTexts::*field;
};

// In the panel's reading order; the names are the command line's.
constexpr TextKey kPanelKeys[] = {
    {"function", &PanelTexts::Rov},
    {"x1", &PanelTexts::X1},
    {"x2", &PanelTexts::X2},
    {"y1", &PanelTexts::Y1},
    {"y2", &PanelTexts::Y2},
    {"bound-x1", &PanelTexts::BoundX1},
    {"bound-x2", &PanelTexts::BoundX2},
    {"bound-y1", &PanelTexts::BoundY1},
    {"bound-y2", &PanelTexts::BoundY2},
    {"horizontal-angle", &PanelTexts::Alfa},
    {"vertical-angle", &PanelTexts::Beta},
    {"distance", &PanelTexts::D},
};

// The same pairing for the strings of one [[parameters]] entry. Its 'name' is not in the table,
// since it is held to a fixed set of letters and may not repeat.
struct ParameterKey {
  const char* name;
  std::string ParameterSetting::*field;
};

constexpr ParameterKey kParameterKeys[] = {
    {"value", &ParameterSetting::Value},
    {"low", &ParameterSetting::Low},
    {"high", &ParameterSetting::High},
};

// Each dot outside the texts can open a table one level deeper, and the library frees nested
// tables by recursion: a plot needs a handful, a hostile file could ask for a million.
constexpr std::size_t kMaxDotsOutsideTexts = 1024;
// A file of unknown keys would otherwise give a warning a line.
constexpr std::size_t kMaxWarnings = 20;

std::string LinePrefix(std::size_t line) {
  return line == 0 ? std::string() : "line " + std::to_string(line) + ": ";
}

std::size_t LineOf(std::string_view text, std::size_t offset) {
  std::size_t line = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i)
    if (text[i] == '\n') ++line;
  return line;
}

// The line of the first dot past the limit outside strings and comments; 0 when there is none.
// Only counts: malformed TOML is the parser's to report.
std::size_t LineOfExcessDots(std::string_view text) {
  // Where the scan stands: plain TOML, a comment, or one of the four string forms. Basic strings
  // have backslash escapes and literal ones do not, and the tripled forms may run over several
  // lines, so each needs its own rule for where it ends.
  enum class State { kCode, kComment, kBasic, kLiteral, kMultiBasic, kMultiLiteral };
  State state = State::kCode;
  std::size_t dots = 0;
  std::size_t line = 1;
  // Near the end of the text substr gives a shorter piece, which compares unequal, so looking
  // ahead for three quotes needs no bounds check of its own.
  const auto startsWith = [&text](std::size_t at, std::string_view what) {
    return text.substr(at, what.size()) == what;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
      // A comment or a one-line string cannot pass the end of its line. Returning to plain TOML
      // here means that an unclosed quote hides dots on its own line at most, and those on later
      // lines are still counted.
      if (state == State::kComment || state == State::kBasic || state == State::kLiteral)
        state = State::kCode;
      continue;
    }
    switch (state) {
      case State::kCode:
        if (c == '#') {
          // The tripled quotes must be tried before the single one, or the opening of a multi-line
          // string would be taken for an empty string followed by another. The i += 2 together
          // with the loop's own step passes all three.
          state = State::kComment;
        } else if (startsWith(i, "\"\"\"")) {
          state = State::kMultiBasic;
          i += 2;
        } else if (startsWith(i, "'''")) {
          state = State::kMultiLiteral;
          i += 2;
        } else if (c == '"') {
          state = State::kBasic;
        } else if (c == '\'') {
          // Dots in numbers such as 1.5 count as well as those in keys and table headers, so the
          // count can exceed the true depth but not fall short because of them. With a limit of
          // 1024, the 1025th dot gives its line.
          state = State::kLiteral;
        } else if (c == '.' && ++dots > kMaxDotsOutsideTexts) {
          return line;
        }
        break;
      case State::kComment:
        break;
      case State::kBasic:
        if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\n')
          ++i;
        else if (c == '"')
          state = State::kCode;
        break;
      case State::kLiteral:
        if (c == '\'') state = State::kCode;
        break;
      case State::kMultiBasic:
        if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\n')
          ++i;
        else if (startsWith(i, "\"\"\"")) {
          state = State::kCode;
          i += 2;
        }
        break;
      case State::kMultiLiteral:
        if (startsWith(i, "'''")) {
          state = State::kCode;
          i += 2;
        }
        break;
    }
  }
  return 0;
}

// Worded to follow "it is" in the messages of Reader. The default takes in TOML's dates, times and
// date-times.
std::string KindOf(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::string:
      return "a text";
    case toml::node_type::integer:
      return "a whole number";
    case toml::node_type::floating_point:
      return "a number";
    case toml::node_type::boolean:
      return "true or false";
    case toml::node_type::array:
      return "a list";
    case toml::node_type::table:
      return "a table";
    default:
      return "a date or time";
  }
}

// Shortest text that reads back as the same double.
std::string NumberText(double value) {
  // The shortest form of a double needs at most 24 characters, as in -2.2250738585072014e-308, so
  // the buffer cannot run out. to_chars writes no terminating zero, hence the length taken from
  // result.ptr.
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), result.ptr);
}

// Checks single values and collects what went wrong in the reading it refers to, which must
// outlive it. The value checks return false after recording an error and then leave their output
// as it was; the caller is expected to stop there.
class Reader {
 public:
  explicit Reader(PlotFileReading& reading) : reading_(reading) {}

  bool Failed() const { return !reading_.Error.empty(); }

  void Fail(const toml::node& node, const std::string& why) { Fail(LineOf(node), why); }
  void Fail(std::size_t line, const std::string& why) {
    // The first error stays. Later calls while unwinding cannot replace it with a less direct one.
    if (!Failed()) reading_.Error = LinePrefix(line) + why;
  }

  void WarnUnknown(const toml::key& key, const std::string& where) {
    // Counted even once the list is full, so that FinishWarnings can tell how many were left out:
    // with 23 unknown keys, 20 are listed and the last line speaks of 3 more.
    ++unknown_;
    if (reading_.Warnings.size() < kMaxWarnings)
      reading_.Warnings.push_back(LinePrefix(key.source().begin.line) + "unknown key '" +
                                  std::string(key.str()) + "'" + where + ", ignored");
  }

  // To be called once, after all tables are read, since the remainder is known only then. It adds
  // one line beyond kMaxWarnings.
  void FinishWarnings() {
    if (unknown_ > kMaxWarnings)
      reading_.Warnings.push_back("and " + std::to_string(unknown_ - kMaxWarnings) +
                                  " more unknown keys, ignored");
  }

  static std::size_t LineOf(const toml::node& node) { return node.source().begin.line; }

  // A text: a string, or a number written without quotes, kept as its shortest spelling.
  bool Text(const toml::node& node, const std::string& name, std::string& into) {
    if (const auto* text = node.as_string()) {
      if (text->get().find('\0') != std::string::npos) {
        Fail(node, "'" + name + "' holds a NUL character");
        return false;
      }
      into = text->get();
      return true;
    }
    // The number's value is kept, not its spelling: 0x10 becomes "16" and 1.50 becomes "1.5".
    // TOML's inf and nan are not finite, so they drop through to the refusal below.
    if (const auto* whole = node.as_integer()) {
      into = std::to_string(whole->get());
      return true;
    }
    if (const auto* number = node.as_floating_point(); number && std::isfinite(number->get())) {
      into = NumberText(number->get());
      return true;
    }
    Fail(node, "'" + name + "' must be a text in double quotes; it is " + KindOf(node));
    return false;
  }

  bool Flag(const toml::node& node, const std::string& name, bool& into) {
    if (const auto* flag = node.as_boolean()) {
      into = flag->get();
      return true;
    }
    Fail(node, "'" + name + "' must be true or false; it is " + KindOf(node));
    return false;
  }

  // Both limits are included. Only a TOML integer passes, so 20.0 is refused although it is whole.
  bool Whole(const toml::node& node, const std::string& name, int low, int high, int& into) {
    const auto* whole = node.as_integer();
    const std::string range =
        "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
    if (whole == nullptr) {
      Fail(node, "'" + name + "' must be " + range + "; it is " + KindOf(node));
      return false;
    }
    // Compared in the library's 64 bits before narrowing, so that a huge number is refused instead
    // of wrapping to an int that happens to lie in range.
    if (whole->get() < low || whole->get() > high) {
      Fail(node, "'" + name + "' must be " + range + ", not " + std::to_string(whole->get()));
      return false;
    }
    into = static_cast<int>(whole->get());
    return true;
  }

  // N comes from the array itself, so the message always names the full set. For three choices the
  // separators give "a, b or c". The match is exact, including case.
  template <std::size_t N>
  bool Choice(const toml::node& node, const std::string& name, const char* const (&choices)[N],
              std::string& into) {
    std::string list;
    for (std::size_t i = 0; i < N; ++i)
      list += std::string(i == 0 ? "" : i + 1 == N ? " or " : ", ") + choices[i];
    const auto* text = node.as_string();
    if (text == nullptr) {
      Fail(node,
           "'" + name + "' must be one of " + list + " in double quotes; it is " + KindOf(node));
      return false;
    }
    for (const char* choice : choices) {
      if (text->get() == choice) {
        into = choice;
        return true;
      }
    }
    Fail(node, "'" + name + "' must be " + list + ", not '" + text->get() + "'");
    return false;
  }

  // Null after a failure, so callers can test and use the result in one condition. An array of
  // tables, written [[panel]], is refused too.
  const toml::table* Table(const toml::node& node, const std::string& name) {
    const auto* table = node.as_table();
    if (table == nullptr) Fail(node, "'" + name + "' must be a table ([" + name + "])");
    return table;
  }

 private:
  PlotFileReading& reading_;
  std::size_t unknown_ = 0;
};

void ReadPanel(Reader& reader, const toml::table& panel, PlotSettings& settings) {
  // Whether y2 was present is gathered apart and stored at the end, since the setting must become
  // false when [panel] leaves y2 out, whatever it was before.
  bool topEdge = false;
  for (const auto& [key, node] : panel) {
    const TextKey* known = nullptr;
    for (const TextKey& candidate : kPanelKeys)
      if (key.str() == candidate.name) known = &candidate;
    if (known == nullptr) {
      reader.WarnUnknown(key, " in [panel]");
      continue;
    }
    // A failure returns with settings partly filled. That does no harm because ParsePlotText
    // replaces them by defaults when an error was recorded.
    if (!reader.Text(node, known->name, settings.Texts.*known->field)) return;
    if (known->field == &PanelTexts::Y2) topEdge = true;
  }
  settings.TopEdgeGiven = topEdge;
}

void ReadView(Reader& reader, const toml::table& view, PlotSettings& settings) {
  for (const auto& [key, node] : view) {
    const std::string name(key.str());
    // Stays true for an unknown key, which earns a warning and does not stop the reading; only a
    // known key with a bad value ends the loop.
    bool good = true;
    if (name == "mesh")
      good = reader.Whole(node, name, 1, kMaxMeshDivisions, settings.MeshDivisions);
    else if (name == "hidden-lines")
      good = reader.Flag(node, name, settings.HiddenLines);
    else if (name == "axes")
      good = reader.Flag(node, name, settings.Axes);
    else if (name == "style")
      good = reader.Choice(node, name, kPlotStyles, settings.Style);
    else if (name == "palette")
      good = reader.Choice(node, name, kPlotPalettes, settings.Palette);
    else if (name == "shade")
      good = reader.Flag(node, name, settings.Shade);
    else if (name == "projection")
      good = reader.Choice(node, name, kPlotProjections, settings.Projection);
    else if (name == "width")
      good = reader.Whole(node, name, kMinPictureSide, kMaxPictureSide, settings.Width);
    else if (name == "height")
      good = reader.Whole(node, name, kMinPictureSide, kMaxPictureSide, settings.Height);
    else
      reader.WarnUnknown(key, " in [view]");
    if (!good) return;
  }
}

// Each entry of an array of tables, or a refusal.
template <class Entry>
void ReadEach(Reader& reader, const toml::node& node, const std::string& name, Entry&& entry) {
  const auto* list = node.as_array();
  // An empty list does not count as an array of tables and is refused as well. Past this test each
  // item is known to be a table, so as_table below cannot give null.
  if (list == nullptr || !list->is_array_of_tables()) {
    reader.Fail(node, "'" + name + "' must be tables written [[" + name + "]]");
    return;
  }
  for (const toml::node& item : *list) {
    entry(*item.as_table());
    if (reader.Failed()) return;
  }
}

void ReadFunctions(Reader& reader, const toml::node& node, PlotSettings& settings) {
  ReadEach(reader, node, "functions", [&](const toml::table& table) {
    // The panel's own function takes one of the places, hence the + 1. Were the limit 8, the
    // seventh entry would find 6 stored and pass, and the eighth would find 7 and be refused.
    if (settings.Functions.size() + 1 >= static_cast<std::size_t>(kMaxPlotFunctions)) {
      reader.Fail(table, "at most " + std::to_string(kMaxPlotFunctions - 1) +
                             " [[functions]] beside the panel's function");
      return;
    }
    ExtraFunctionSetting function;
    // Tracks that the key was there, not that it had content: text = "" is accepted, an entry
    // without 'text' is not.
    bool hasText = false;
    for (const auto& [key, value] : table) {
      if (key.str() == "text") {
        if (!reader.Text(value, "text", function.Text)) return;
        hasText = true;
      } else if (key.str() == "hidden") {
        if (!reader.Flag(value, "hidden", function.Hidden)) return;
      } else {
        reader.WarnUnknown(key, " in [[functions]]");
      }
    }
    if (!hasText) {
      reader.Fail(table, "a [[functions]] entry needs its 'text'");
      return;
    }
    settings.Functions.push_back(std::move(function));
  });
}

void ReadParameters(Reader& reader, const toml::node& node, PlotSettings& settings) {
  ReadEach(reader, node, "parameters", [&](const toml::table& table) {
    ParameterSetting parameter;
    for (const auto& [key, value] : table) {
      if (key.str() == "name") {
        const auto* text = value.as_string();
        const std::string letters = kParameterLetters;
        // The order of the tests matters: the null check comes before the string is touched, and
        // the length check before its first character is read.
        if (text == nullptr || text->get().size() != 1 ||
            letters.find(text->get()[0]) == std::string::npos) {
          reader.Fail(value,
                      "a parameter's 'name' must be one of the letters \"k\", \"t\", "
                      "\"r\", \"s\" and \"n\"");
          return;
        }
        parameter.Name = text->get();
        continue;
      }
      const ParameterKey* known = nullptr;
      for (const ParameterKey& candidate : kParameterKeys)
        if (key.str() == candidate.name) known = &candidate;
      if (known == nullptr) {
        reader.WarnUnknown(key, " in [[parameters]]");
        continue;
      }
      if (!reader.Text(value, known->name, parameter.*known->field)) return;
    }
    // A name that was given is one character long by now, so an empty one means that the key was
    // missing. This and the search for duplicates wait for the whole table, because 'name' need
    // not come before the other keys.
    if (parameter.Name.empty()) {
      reader.Fail(table, "a [[parameters]] entry needs its 'name'");
      return;
    }
    for (const ParameterSetting& earlier : settings.Parameters) {
      if (earlier.Name == parameter.Name) {
        reader.Fail(table, "the parameter '" + parameter.Name + "' is given twice");
        return;
      }
    }
    settings.Parameters.push_back(std::move(parameter));
  });
}

// The version first: a newer file is refused as such, whatever else it holds.
void ReadFormat(Reader& reader, const toml::table& root) {
  const toml::node* format = root.get("format");
  // A file that names no format is accepted and read as the current one.
  if (format == nullptr) return;
  const auto* version = format->as_integer();
  if (version == nullptr || version->get() < 1) {
    reader.Fail(*format, "'format' must be a whole number from 1 to " +
                             std::to_string(kPlotFileFormat) + "; it is " +
                             (version ? std::to_string(version->get()) : KindOf(*format)));
  } else if (version->get() > kPlotFileFormat) {
    reader.Fail(*format, "the file is of format " + std::to_string(version->get()) +
                             ", written by a newer graph3d; this one reads format " +
                             std::to_string(kPlotFileFormat) + " and older");
  }
}

std::string Quoted(const std::string& text) {
  std::ostringstream out;
  out << toml::toml_formatter{toml::value<std::string>(text),
                              toml::format_flags::allow_unicode_strings};
  return out.str();
}

std::string PaddedKey(const std::string& key, std::size_t width) {
  // A key as long as the width or longer gets no padding; the comparison keeps the unsigned
  // subtraction from wrapping. With width 16, "x1" is followed by 14 spaces and then " = ".
  return key + std::string(width > key.size() ? width - key.size() : 0, ' ') + " = ";
}

// What no plot file may hold: a text that is not UTF-8 or holds a NUL. Empty when all are good.
std::string BadText(const PlotSettings& settings) {
  // Each text with the name an error calls it by. The pointers lead into settings, which outlives
  // the list.
  std::vector<std::pair<std::string, const std::string*>> texts;
  for (const TextKey& key : kPanelKeys)
    texts.emplace_back(key.name, &(settings.Texts.*key.field));
  for (const ExtraFunctionSetting& function : settings.Functions)
    texts.emplace_back("an extra function", &function.Text);
  for (const ParameterSetting& parameter : settings.Parameters)
    for (const ParameterKey& key : kParameterKeys)
      texts.emplace_back("parameter " + parameter.Name + "'s " + key.name, &(parameter.*key.field));
  for (const auto& [name, text] : texts) {
    if (FirstNonUtf8(*text) != std::string::npos)
      return "the text of " + name + " is not UTF-8, which a plot file cannot hold";
    if (text->find('\0') != std::string::npos)
      return "the text of " + name + " holds a NUL character, which a plot file cannot hold";
  }
  return {};
}

std::string SystemReason(int error) {
  return std::strerror(error);
}

}  // namespace

PlotFileReading ParsePlotText(std::string_view text) {
  PlotFileReading reading;
  Reader reader(reading);
  // The checks run from cheap to costly and each relies on those before it: size first, so that
  // the scans are bounded, and the limit on dots last, just before the parser whose recursion it
  // guards.
  if (text.size() > kMaxPlotFileBytes) {
    reader.Fail(
        0, "larger than a plot file can be (" + std::to_string(kMaxPlotFileBytes >> 20) + " MiB)");
    return reading;
  }
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    reader.Fail(0, "empty: not a plot file");
    return reading;
  }
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    reader.Fail(LineOf(text, nul), "a NUL byte: this is not a text file");
    return reading;
  }
  if (const std::size_t bad = FirstNonUtf8(text); bad != std::string_view::npos) {
    reader.Fail(LineOf(text, bad), "bytes that are not UTF-8 text");
    return reading;
  }
  if (const std::size_t line = LineOfExcessDots(text); line != 0) {
    reader.Fail(line, "keys nested deeper than a plot file can be (more than " +
                          std::to_string(kMaxDotsOutsideTexts) + " dots outside the texts)");
    return reading;
  }
  const toml::parse_result parsed = toml::parse(text);
  // With exceptions off the result holds either a table or an error, and the table may be asked
  // for only after this test.
  if (!parsed) {
    const toml::parse_error& error = parsed.error();
    reader.Fail(error.source().begin.line, "column " + std::to_string(error.source().begin.column) +
                                               ": " + std::string(error.description()));
    return reading;
  }
  const toml::table& root = parsed.table();
  ReadFormat(reader, root);
  PlotSettings& settings = reading.Settings;
  for (const auto& [key, node] : root) {
    // Tested at the top of the loop, so that it also stops at once when ReadFormat has refused the
    // version. The library's tables run in key order, not file order, so of several mistakes the
    // one reported need not be the first in the file.
    if (reader.Failed()) break;
    const std::string name(key.str());
    if (name == "format") continue;
    if (name == "panel") {
      if (const toml::table* panel = reader.Table(node, name)) ReadPanel(reader, *panel, settings);
    } else if (name == "view") {
      if (const toml::table* view = reader.Table(node, name)) ReadView(reader, *view, settings);
    } else if (name == "functions") {
      ReadFunctions(reader, node, settings);
    } else if (name == "parameters") {
      ReadParameters(reader, node, settings);
    } else {
      reader.WarnUnknown(key, "");
    }
  }
  // A file without [panel] leaves the top edge to the aspect rule, as one without its y2 does.
  if (root.get("panel") == nullptr) settings.TopEdgeGiven = false;
  // A failed reading carries its error alone: the half-filled settings return to defaults and the
  // warnings go. Read becomes true only on the path below.
  if (reader.Failed()) {
    reading.Settings = PlotSettings();
    reading.Warnings.clear();
    return reading;
  }
  reader.FinishWarnings();
  reading.Read = true;
  return reading;
}

PlotFileReading ReadPlotFile(const std::string& path) {
  PlotFileReading reading;
  // Not blocking at the open: a pipe without a writer then reads as empty.
  const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (file < 0) {
    reading.Error = SystemReason(errno);
    return reading;
  }
  struct stat status {};
  std::string text;
  // Asked of the open descriptor, not the path, so that the file examined is the one then read
  // even if the name is given to another meanwhile.
  if (fstat(file, &status) != 0) {
    reading.Error = SystemReason(errno);
  } else if (S_ISDIR(status.st_mode)) {
    // Opening a folder for reading succeeds, so it has to be caught here to get a plain message.
    reading.Error = "a folder, not a plot file";
  } else if (S_ISREG(status.st_mode) && static_cast<std::uintmax_t>(status.st_size) >
                                            static_cast<std::uintmax_t>(kMaxPlotFileBytes)) {
    reading.Error =
        "larger than a plot file can be (" + std::to_string(kMaxPlotFileBytes >> 20) + " MiB)";
  } else {
    // Back to blocking reads once the file is open, so that a pipe whose writer is slow is waited
    // for and does not fail with EAGAIN.
    fcntl(file, F_SETFL, fcntl(file, F_GETFL) & ~O_NONBLOCK);
    // One byte past the limit tells a file that is too large, however it was opened.
    std::array<char, 65536> buffer{};
    while (text.size() <= kMaxPlotFileBytes) {
      // Never asks for more than one byte past the limit, so text ends at kMaxPlotFileBytes + 1 at
      // most. At that size the loop stops and ParsePlotText gives the refusal.
      const std::size_t wanted = std::min(buffer.size(), kMaxPlotFileBytes + 1 - text.size());
      const ssize_t got = read(file, buffer.data(), wanted);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        reading.Error = SystemReason(errno);
        break;
      }
      if (got == 0) break;
      text.append(buffer.data(), static_cast<std::size_t>(got));
    }
  }
  close(file);
  if (!reading.Error.empty()) return reading;
  return ParsePlotText(text);
}

std::string PlotFileText(const PlotSettings& settings) {
  std::string out;
  out += "# A graph3d plot. Lines from '#' on are comments; the texts stand in double quotes,\n";
  out += "# \\\" and \\\\ within them for \" and \\. A key left out takes its default.\n";
  // Must stand before the first table header: in TOML a key after [panel] would belong to that
  // table, and ReadFormat looks for it at the root.
  out += "format = " + std::to_string(kPlotFileFormat) + "\n\n";

  out += "# The control panel's fields, exactly as they stand.\n[panel]\n";
  // The length of the longest panel key, "horizontal-angle", so that all the equals signs line up.
  constexpr std::size_t kPanelWidth = 16;
  for (const TextKey& key : kPanelKeys) {
    // The omission is what carries the setting: ReadPanel finds no y2 and sets TopEdgeGiven to
    // false again. Writing the derived value would turn it into one that was given.
    if (key.field == &PanelTexts::Y2 && !settings.TopEdgeGiven) {
      out += "# y2 left out: derived from x1, x2 and y1 for the picture's proportions.\n";
      continue;
    }
    out += PaddedKey(key.name, kPanelWidth) + Quoted(settings.Texts.*key.field) + "\n";
  }

  constexpr std::size_t kViewKeyWidth = 12;
  const auto line = [&out](const std::string& key, const std::string& value, const char* comment) {
    std::string text = PaddedKey(key, kViewKeyWidth) + value;
    // Comments start at column 36, or one space after a longer value. For style = "mesh" the
    // padded key takes 15 characters and the value 6, so 15 spaces follow.
    if (comment != nullptr)
      text += std::string(text.size() < 36 ? 36 - text.size() : 1, ' ') + comment;
    out += text + "\n";
  };
  const auto flag = [](bool on) { return std::string(on ? "true" : "false"); };
  out += "\n# The view's options.\n[view]\n";
  line("style", Quoted(settings.Style), "# mesh, surface or filled");
  line("palette", Quoted(settings.Palette), "# viridis, cividis, turbo or grey");
  line("shade", flag(settings.Shade), nullptr);
  line("mesh", std::to_string(settings.MeshDivisions), "# grid lines: 1 to 800");
  line("hidden-lines", flag(settings.HiddenLines), nullptr);
  line("axes", flag(settings.Axes), nullptr);
  line("projection", Quoted(settings.Projection), "# central or parallel");
  line("width", std::to_string(settings.Width), "# picture size: 16 to 8192");
  line("height", std::to_string(settings.Height), nullptr);

  if (!settings.Functions.empty())
    out += "\n# Functions drawn beside the panel's, in the same domain and view.\n";
  for (const ExtraFunctionSetting& function : settings.Functions) {
    out += "[[functions]]\n";
    out += "text = " + Quoted(function.Text) + "\n";
    out += "hidden = " + flag(function.Hidden) + "\n";
  }
  if (!settings.Parameters.empty())
    out += "\n# Parameters of the functions: value and slider limits, read as panel fields.\n";
  for (const ParameterSetting& parameter : settings.Parameters) {
    out += "[[parameters]]\n";
    out += "name = " + Quoted(parameter.Name) + "\n";
    for (const ParameterKey& key : kParameterKeys)
      out += std::string(key.name) + " = " + Quoted(parameter.*key.field) + "\n";
  }
  return out;
}

bool WritePlotFile(const PlotSettings& settings, const std::string& path, std::string& why) {
  // Checked before anything is created, so that a text the reader would refuse never replaces a
  // good file.
  why = BadText(settings);
  if (!why.empty()) return false;
  const std::string text = PlotFileText(settings);
  if (text.size() > kMaxPlotFileBytes) {
    why = "the plot is larger than a plot file can be (" + std::to_string(kMaxPlotFileBytes >> 20) +
          " MiB)";
    return false;
  }
  // Through a link, the file it names is replaced, and the link kept.
  std::string target = path;
  struct stat status {};
  if (lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
    if (char* resolved = realpath(path.c_str(), nullptr)) {
      target = resolved;
      // With a null second argument realpath allocates its result, which the caller must free.
      std::free(resolved);
    }
  }
  mode_t mode = 0;
  if (stat(target.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) {
      why = SystemReason(EISDIR);
      return false;
    }
    // An existing file passes its permission bits on to its replacement, which would otherwise
    // have those of the temporary file.
    mode = status.st_mode & 07777;
  } else {
    // The mask can be read only by setting it, so it is set to 0 and put back at once. A mask of
    // 022 makes a new file 0644.
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  // In the target's own folder, because rename cannot cross file systems. For /a/p.toml the
  // pattern is /a/.p.toml.XXXXXX, and mkostemp replaces the X's in place, so temporary then holds
  // the real name.
  std::string temporary =
      (slash == std::string::npos ? std::string() : folder) + "." + name + ".XXXXXX";
  const int file = mkostemp(temporary.data(), O_CLOEXEC);
  if (file < 0) {
    why = SystemReason(errno);
    return false;
  }
  int error = 0;
  std::size_t written = 0;
  // A write may take just part of what it is given, so the loop goes on from where the last one
  // ended. An interrupted call is repeated and is no error.
  while (error == 0 && written < text.size()) {
    const ssize_t count = write(file, text.data() + written, text.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0)
      error = errno;
    else
      written += static_cast<std::size_t>(count);
  }
  // mkostemp creates the file for its owner alone, hence the mode set here. Each step runs only
  // while none has failed, except close, which must always run; the data is flushed before the
  // rename, so that the name does not come to lead to unwritten contents.
  if (error == 0 && fchmod(file, mode) != 0) error = errno;
  if (error == 0 && fsync(file) != 0) error = errno;
  if (close(file) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    // The target is as it was, since the rename is the last step that can fail. The reason was
    // saved in error, so what unlink does to errno does not matter.
    unlink(temporary.c_str());
    why = SystemReason(error);
    return false;
  }
  return true;
}

// Carries over just these three; any other option keeps the default PlotOptions gives it.
PlotOptions PlotOptionsOf(const PlotSettings& settings) {
  PlotOptions options;
  options.MeshDivisions = settings.MeshDivisions;
  options.HiddenLines = settings.HiddenLines;
  options.Axes = settings.Axes;
  return options;
}

}  // namespace graph3d
