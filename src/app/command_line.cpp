#include "command_line.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "draw_state.h"
#include "float_fault.h"
#include "plot_run.h"
#include "raster.h"

#ifndef GRAPH3D_VERSION
#define GRAPH3D_VERSION "unknown"
#endif

namespace graph3d {
namespace {

// The view window's client area and image, as the panel's aspect rule sees them.
constexpr int kViewWidth = 750;
constexpr int kViewHeight = 500;

// Shows nothing and lets the run go on to its end; keeps the error text for the exit status.
class HeadlessHost final : public PlotHost {
 public:
  explicit HeadlessHost(PanelTexts texts) : texts_(std::move(texts)) {}

  PanelTexts ReadPanelTexts() override { return texts_; }
  void ShowViewWindow() override {}
  void RepaintImage() override {}
  bool ProcessMessages() override { return true; }
  void ShowError(const std::string& text) override { error_ = text; }

  const std::string& Error() const { return error_; }

 private:
  PanelTexts texts_;
  std::string error_;
};

struct FieldOption {
  const char* name;
  std::string PanelTexts::*field;
  const char* description;
};

const FieldOption kFieldOptions[] = {
    {"function", &PanelTexts::Rov, "The function z = f(x, y)."},
    {"x1", &PanelTexts::X1, "Left edge of the picture plane."},
    {"x2", &PanelTexts::X2, "Right edge of the picture plane."},
    {"y1", &PanelTexts::Y1, "Bottom edge of the picture plane."},
    {"y2", &PanelTexts::Y2,
     "Top edge of the picture plane; without it, derived from the other three edges so that "
     "the plane keeps the proportions of the 750 x 500 image."},
    {"bound-x1", &PanelTexts::BoundX1, "Lower x of the domain."},
    {"bound-x2", &PanelTexts::BoundX2, "Upper x of the domain."},
    {"bound-y1", &PanelTexts::BoundY1, "Lower y of the domain."},
    {"bound-y2", &PanelTexts::BoundY2, "Upper y of the domain."},
    {"horizontal-angle", &PanelTexts::Alfa,
     "Direction of the centre of projection around the z axis, in degrees."},
    {"vertical-angle", &PanelTexts::Beta,
     "Elevation of the centre of projection above the x-y plane, in degrees."},
    {"distance", &PanelTexts::D, "Distance of the centre of projection from the origin."},
};

// libpng reports its errors by longjmp back into this function, which therefore holds
// nothing that needs destroying; the caller owns the file and the row.
bool WritePngRows(FILE* file, const ImageBuffer& image, std::uint8_t* row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  // The picture is mostly white: the fastest compression without row filters is nearly as
  // small (runs of white suit run-length matching), and choosing a filter per row would cost
  // more than the rest of the run.
  png_set_compression_level(png, Z_BEST_SPEED);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_strategy(png, Z_RLE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.Width()),
               static_cast<png_uint_32>(image.Height()), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const int rowBytes = 3 * image.Width();
  for (int y = 0; y < image.Height(); ++y) {
    const std::uint8_t* bgr = image.ScanLine(y);
    for (int i = 0; i < rowBytes; i += 3) {
      row[i] = bgr[i + 2];
      row[i + 1] = bgr[i + 1];
      row[i + 2] = bgr[i];
    }
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Rows of blue, green, red bytes become an RGB PNG; the file name is used as it is, whatever
// its ending, and opened directly (no shell, no search).
bool WritePng(const ImageBuffer& image, const std::string& path, std::string& why) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    why = std::strerror(errno);
    return false;
  }
  std::vector<std::uint8_t> row(3 * static_cast<std::size_t>(image.Width()));
  const bool written = WritePngRows(file, image, row.data());
  const int errorNumber = errno;
  if (std::fclose(file) != 0 && written) {
    why = std::strerror(errno);
    return false;
  }
  if (!written) why = std::strerror(errorNumber != 0 ? errorNumber : EIO);
  return written;
}

struct Option {
  std::string name;
  bool takesValue = false;
  std::string description;
};

// The options in the order the help lists them.
std::vector<Option> Options() {
  std::vector<Option> options = {
      {"help", false, "Displays help on commandline options."},
      {"version", false, "Displays version information."},
      {"render", true, "Write the picture to <file> as PNG."},
  };
  const PanelTexts defaults;
  for (const FieldOption& field : kFieldOptions) {
    // The top edge has no fixed default: the aspect rule derives it.
    std::string description = field.description;
    if (field.field != &PanelTexts::Y2)
      description += " Default: \"" + defaults.*field.field + "\".";
    options.push_back({field.name, true, description});
  }
  return options;
}

// Appends words to the help, wrapped at 79 columns after an indent of `indent` columns.
void AppendWrapped(std::string& help, const std::string& text, std::size_t indent) {
  constexpr std::size_t kWidth = 79;
  std::size_t column = indent;
  std::size_t start = 0;
  bool first = true;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    start = end + 1;
    if (word.empty()) continue;
    if (!first && column + 1 + word.size() > kWidth) {
      help += '\n' + std::string(indent, ' ');
      column = indent;
    } else if (!first) {
      help += ' ';
      ++column;
    }
    help += word;
    column += word.size();
    first = false;
  }
  help += '\n';
}

std::string HelpText(const std::vector<Option>& options) {
  std::string help = "Usage: graph3d [options]\n";
  AppendWrapped(help,
                "Draws the graph of z = f(x, y) as a wire mesh in central projection, without a "
                "window, and writes the 750 x 500 image as PNG. Without arguments the desktop "
                "program starts.",
                0);
  help += "\nOptions:\n";
  std::vector<std::string> names;
  std::size_t widest = 0;
  for (const Option& option : options) {
    std::string name = "--" + option.name;
    if (option.name == "help") name = "-h, --help";
    if (option.name == "version") name = "-v, --version";
    if (option.takesValue) name += option.name == "render" ? " <file>" : " <text>";
    widest = std::max(widest, name.size());
    names.push_back(std::move(name));
  }
  const std::size_t indent = 2 + widest + 2;
  for (std::size_t i = 0; i < options.size(); ++i) {
    help += "  " + names[i] + std::string(indent - 2 - names[i].size(), ' ');
    AppendWrapped(help, options[i].description, indent);
  }
  return help;
}

// The command line as given: the last value of each option, and the arguments that are none.
struct ParsedCommandLine {
  std::map<std::string, std::string> values;  // flags map to ""
  std::vector<std::string> positional;
};

// Long options as `--name value` or `--name=value`; a value is taken as it comes, so
// `--x1 -3` gives -3. `-h`, `-?` and `-v` stand for help and version, and may be run together.
// After `--` everything is positional. Returns the error text, empty when the line is good.
std::string ParseArguments(const std::vector<std::string>& arguments,
                           const std::vector<Option>& options, ParsedCommandLine& parsed) {
  const auto find = [&](const std::string& name) -> const Option* {
    for (const Option& option : options)
      if (option.name == name) return &option;
    return nullptr;
  };
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--") {
      parsed.positional.insert(parsed.positional.end(), arguments.begin() + i + 1, arguments.end());
      break;
    }
    if (argument.rfind("--", 0) == 0) {
      const std::size_t equals = argument.find('=');
      const std::string name =
          argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
      const Option* option = name == "help-all" ? find("help") : find(name);
      if (option == nullptr) return "Unknown option '" + name + "'.";
      if (!option->takesValue) {
        if (equals != std::string::npos) return "Unexpected value after '--" + name + "'.";
        parsed.values[option->name] = "";
      } else if (equals != std::string::npos) {
        parsed.values[option->name] = argument.substr(equals + 1);
      } else if (i + 1 < arguments.size()) {
        parsed.values[option->name] = arguments[++i];
      } else {
        return "Missing value after '--" + name + "'.";
      }
    } else if (argument.size() > 1 && argument[0] == '-') {
      for (std::size_t c = 1; c < argument.size(); ++c) {
        const char letter = argument[c];
        if (letter == 'h' || letter == '?')
          parsed.values["help"] = "";
        else if (letter == 'v')
          parsed.values["version"] = "";
        else
          return std::string("Unknown option '") + letter + "'.";
      }
    } else {
      parsed.positional.push_back(argument);
    }
  }
  return {};
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& arguments, std::ostream& out,
                   std::ostream& errors) {
  const std::vector<Option> options = Options();
  ParsedCommandLine parsed;
  const std::string error = ParseArguments(arguments, options, parsed);
  if (!error.empty()) {
    errors << "graph3d: " << error << "\nTry --help.\n";
    return kExitBadCommand;
  }
  const auto isSet = [&](const char* name) { return parsed.values.count(name) != 0; };
  if (isSet("help")) {
    out << HelpText(options);
    return kExitDrawn;
  }
  if (isSet("version")) {
    out << "graph3d " << GRAPH3D_VERSION << '\n';
    return kExitDrawn;
  }
  if (!parsed.positional.empty()) {
    errors << "graph3d: unexpected argument '" << parsed.positional.front() << "'\nTry --help.\n";
    return kExitBadCommand;
  }
  if (!isSet("render")) {
    errors << "graph3d: --render FILE.png is required with options\nTry --help.\n";
    return kExitBadCommand;
  }
  const std::string path = parsed.values["render"];

  PanelTexts texts;
  for (const FieldOption& field : kFieldOptions)
    if (isSet(field.name)) texts.*field.field = parsed.values[field.name];

  // The image is set up as the view window sets up its own.
  auto draw = std::make_unique<TDraw3D>();
  SetImageSize(*draw, kViewWidth, kViewHeight);
  ClearImage(*draw, 255, 255, 255);

  std::string failure;
  try {
    // As the panel shows the top edge after the x fields have been left.
    if (!isSet("y2"))
      texts.Y2 = SetY2(*draw, texts.X1, texts.X2, texts.Y1, kViewWidth, kViewHeight);
    PlotBounds bounds;
    HeadlessHost host(texts);
    Plocha(*draw, bounds, host);
    failure = host.Error();
  } catch (const FloatFault& fault) {
    failure = std::string(fault.what()) + ".";
  }
  if (!failure.empty()) errors << failure << '\n';

  std::string why;
  if (!WritePng(draw->Image, path, why)) {
    errors << "graph3d: cannot write '" << path << "': " << why << '\n';
    return kExitBadCommand;
  }
  return failure.empty() ? kExitDrawn : kExitRunStopped;
}

int RunCommandLine(int argc, char** argv) {
  // The bytes as the program receives them: the path goes to fopen unchanged.
  const std::vector<std::string> arguments(argv, argv + argc);
  return RunCommandLine(arguments, std::cout, std::cerr);
}

}  // namespace graph3d
