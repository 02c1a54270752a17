#include "command_line.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "animation.h"
#include "colour_map.h"
#include "draw_state.h"
#include "error_report.h"
#include "float_fault.h"
#include "function_colours.h"
#include "number_text.h"
#include "parallel_chunks.h"
#include "parameters.h"
#include "plot_file.h"
#include "plot_run.h"
#include "printable_text.h"
#include "render.h"
#include "surface_fill.h"
#include "svg_picture.h"
#include "view_size.h"

#ifndef GRAPH3D_VERSION
#define GRAPH3D_VERSION "unknown"
#endif

namespace graph3d {
namespace {

// getopt_long's answers for the long options: the option's index from here on, clear of
// every short option's letter.
constexpr int kFirstLongOption = 256;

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
     "the plane keeps the proportions of the image."},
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

struct Option {
  std::string name;
  bool takesValue = false;
  std::string description;
  std::string valueName = "<text>";  // in the help, after the name of an option with a value
};

constexpr int kMaxExtraFunctions = kMaxFunctions - 1;

// "750x500": the picture's size unless --size gives another.
std::string ViewSizeText() {
  return std::to_string(kViewWidth) + "x" + std::to_string(kViewHeight);
}

// The options in the order the help lists them.
std::vector<Option> Options() {
  std::vector<Option> options = {
      {"help", false, "Displays help on commandline options."},
      {"version", false, "Displays version information."},
      {"render", true,
       "Write the picture to <file>: PNG or SVG, by the file's ending (.png, .svg).", "<file>"},
      {"size", true,
       "The picture's width and height in pixels, each from " + std::to_string(kSmallestViewSide) +
           " to " + std::to_string(kLargestViewSide) + ". Default: " + ViewSizeText() + ".",
       "<width>x<height>"},
      {"projection", true,
       "central (from the centre of projection at --distance) or parallel (along the plane's "
       "normal, the distance unused). Default: central.",
       "<kind>"},
      {"mesh", true,
       "Grid points: the step is 1/<n> of the domain in each direction, n a whole number from "
       "1 to 800. Default: 40.",
       "<n>"},
      {"hidden-lines", false, "Leave out the parts of the mesh that the surface hides."},
      {"style", true,
       "How the surface is drawn: mesh (the wire mesh), surface (the cells filled by height, "
       "the mesh over them where the surface does not hide it) or filled (the cells alone). "
       "Default: mesh.",
       "<name>"},
      {"palette", true,
       "The colours of the heights in a filled style: viridis, cividis, turbo or grey. "
       "Default: viridis.",
       "<name>"},
      {"shade", false, "Darken the filled cells that turn away from the eye."},
      {"plot", true,
       "Start from the plot file <file>: its texts and options, under any option given here.",
       "<file>"},
      {"save-plot", true,
       "Write the plot file <file> of the texts and options given (with or without --render).",
       "<file>"},
  };
  const PanelTexts defaults;
  for (const FieldOption& field : kFieldOptions) {
    std::string description = field.description;
    // The top edge has no fixed default: the aspect rule derives it from the image's size.
    if (field.field != &PanelTexts::Y2)
      description += " Default: \"" + defaults.*field.field + "\".";
    options.push_back({field.name, true, description});
    if (field.field == &PanelTexts::Rov)
      options.push_back({
          "also",
          true,
          "A further function, drawn after the first in the same view in its own "
          "colour (blue, green, purple, black, olive, wine, indigo); hidden lines "
          "take all functions as one scene. Repeat it for more, up to " +
              std::to_string(kMaxExtraFunctions) + " (" + std::to_string(kMaxFunctions) +
              " functions in all).",
      });
  }
  options.push_back({"axes", false,
                     "Draw the box of the domain and of the z values evaluated, with labelled "
                     "ticks on three of its edges."});
  options.push_back(
      {"animate", true,
       "Write an animation: <sweep> is <letter>=<from>:<to>:<frames>, the parameter swept evenly "
       "from "
       "<from> to <to> in 1 to 10000 frames. --render FILE.gif writes one looping GIF; a "
       "--render name with %d (or %03d, ...) writes numbered PNG or SVG files from 1.",
       "<sweep>"});
  options.push_back({"fps", true,
                     "Frames a second of the animated GIF, a whole number from 1 to 50 (the GIF "
                     "counts whole hundredths of a second between frames). Default: 25.",
                     "<n>"});
  options.push_back({"set", true,
                     "Give a parameter of the function its value: <letter>=<number>, the letter "
                     "one of k, t, r, s, n, the number read as a field is read. Repeatable; a "
                     "parameter not set is 0.",
                     "<letter>=<number>"});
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
  std::string help = "Usage: graph3d [options]\n       graph3d [PLOT-FILE]\n";
  AppendWrapped(help,
                "Draws the graph of z = f(x, y) as a wire mesh in central or parallel "
                "projection, without a window, and writes the picture (" +
                    ViewSizeText() +
                    " unless --size says otherwise) as PNG or SVG. Without arguments the desktop "
                    "program starts; with a plot file alone, it starts with that plot open.",
                0);
  help += "\nOptions:\n";
  std::vector<std::string> names;
  std::size_t widest = 0;
  for (const Option& option : options) {
    std::string name = "--" + option.name;
    if (option.name == "help") name = "-h, --help";
    if (option.name == "version") name = "-v, --version";
    if (option.takesValue) name += " " + option.valueName;
    widest = std::max(widest, name.size());
    names.push_back(std::move(name));
  }
  const std::size_t indent = 2 + widest + 2;
  for (std::size_t i = 0; i < options.size(); ++i) {
    help += "  " + names[i] + std::string(indent - 2 - names[i].size(), ' ');
    AppendWrapped(help, options[i].description, indent);
  }
  AppendWrapped(help,
                "\nEach field option's text is read as the panel reads its field; a text that is "
                "not a number in full is read as far as it goes, with a warning.",
                0);
  help += "\nExit status:\n";
  const std::pair<int, const char*> statuses[] = {
      {kExitDrawn, "the whole mesh was drawn (or help or version shown)"},
      {kExitRunStopped,
       "an error text or a floating-point fault stopped the run: its text is the first line on "
       "standard error, then where and why; the picture holds the curves completed before it"},
      {kExitBadCommand, "a bad command line, or a picture that cannot be written"},
  };
  for (const auto& [status, meaning] : statuses) {
    help += "  " + std::to_string(status) + "  ";
    AppendWrapped(help, meaning, 5);
  }
  help += '\n';
  help += FunctionLanguageAccount();
  return help;
}

// What the run knew beside the error text: the function with '^' under the failing
// characters, and the English sentence.
void Explain(const ErrorReport& report, std::ostream& errors) {
  if (!report.Function.empty() && report.Place.Why != nullptr) {
    const MarkedFunction marked = MarkFunction(report.Function, report.Place.Place);
    errors << "  " << marked.Line << "\n  " << marked.Carets << '\n';
  }
  errors << ExplainError(report) << '\n';
}

// The panel reads a field that is not a number as far as it goes, silently; here the user is
// told. A text whose digits leave the double range is left to the run, which faults on it.
void WarnOfFieldsNotNumbers(std::map<std::string, std::string>& values, std::ostream& errors) {
  for (const FieldOption& field : kFieldOptions) {
    if (field.field == &PanelTexts::Rov || values.count(field.name) == 0) continue;
    const std::string& text = values[field.name];
    try {
      const ParsedNumber number = ParseNumber(text);
      if (number.ErrorPos == 0) continue;
      errors << "graph3d: warning: --" << field.name << " '" << text << "' is read as "
             << FormatNumber(number.Value) << '\n';
    } catch (const FloatFault&) {
    }
  }
}

// The command line as given: the last value of each option, every value of each in order, and
// the arguments that are none.
struct ParsedCommandLine {
  std::map<std::string, std::string> values;  // flags map to ""
  std::map<std::string, std::vector<std::string>> everyValue;
  std::vector<std::string> positional;
};

// GNU conventions through getopt_long: `--name value` or `--name=value` (a value is taken as it
// comes, so `--x1 -3` gives -3), unique abbreviations of long names, `-h`, `-?` and `-v` run
// together, and everything after `--` positional. Returns the error text, empty when the line is
// good.
std::string ParseArguments(const std::vector<std::string>& arguments,
                           const std::vector<Option>& options, ParsedCommandLine& parsed) {
  std::vector<option> longOptions;
  for (std::size_t i = 0; i < options.size(); ++i)
    longOptions.push_back({options[i].name.c_str(),
                           options[i].takesValue ? required_argument : no_argument, nullptr,
                           static_cast<int>(kFirstLongOption + i)});
  // An old spelling of help.
  longOptions.push_back({"help-all", no_argument, nullptr, 'h'});
  longOptions.push_back({nullptr, 0, nullptr, 0});

  // getopt permutes its array: work on copies, and start it afresh every time.
  std::vector<std::string> copies(arguments);
  std::vector<char*> argv;
  for (std::string& argument : copies)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(copies.size());
  opterr = 0;
  optind = 0;
  for (;;) {
    optopt = 0;
    // '?' is not among the letters: getopt reports it as unknown, which is how it reads it.
    const int found = getopt_long(argc, argv.data(), ":hv", longOptions.data(), nullptr);
    if (found == -1) break;
    // The argument getopt has just looked at, for the messages.
    const std::string seen = optind > 0 && optind - 1 < argc ? argv[optind - 1] : "";
    if (found == 'h') {
      parsed.values["help"] = "";
    } else if (found == '?' && optopt == '?') {
      parsed.values["help"] = "";
    } else if (found == 'v') {
      parsed.values["version"] = "";
    } else if (found == ':') {
      return "Missing value after '" + seen + "'.";
    } else if (found == '?') {
      if (optopt >= kFirstLongOption || optopt == 'h') return "Unexpected value in '" + seen + "'.";
      if (optopt != 0) return std::string("Unknown option '") + static_cast<char>(optopt) + "'.";
      return "Unknown option '" + seen + "'.";
    } else {
      const Option& option = options[static_cast<std::size_t>(found - kFirstLongOption)];
      parsed.values[option.name] = option.takesValue ? optarg : "";
      parsed.everyValue[option.name].push_back(parsed.values[option.name]);
    }
  }
  for (int i = optind; i < argc; ++i)
    parsed.positional.push_back(argv[i]);
  return {};
}

// The picture's kind, by the file's ending.
enum class PictureKind { kUnknown, kPng, kSvg };

PictureKind KindOfPath(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
    return PictureKind::kUnknown;
  std::string ending = path.substr(dot + 1);
  for (char& c : ending)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ending == "png") return PictureKind::kPng;
  if (ending == "svg") return PictureKind::kSvg;
  return PictureKind::kUnknown;
}

// A whole number from 1 to kMaxMeshDivisions, in plain digits; 0 for anything else.
int MeshDivisionsOf(const std::string& text) {
  if (text.empty() || text.size() > 3) return 0;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value <= kMaxMeshDivisions ? value : 0;
}

// "a, b or c" of the names a choice offers.
template <class Choices, class NameOf>
std::string ChoiceList(const Choices& choices, NameOf&& nameOf) {
  std::string list;
  const std::size_t count = std::size(choices);
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) list += i + 1 == count ? " or " : ", ";
    list += nameOf(choices[i]);
  }
  return list;
}

// The parameters from every --set in turn, a later one for the same letter winning. Returns
// the error text, empty when every text was good; a value read other than typed adds its
// warning to warnings.
std::string ReadParameterSettings(const std::vector<std::string>& settings, ParameterValues& values,
                                  std::string& warnings) {
  for (const std::string& setting : settings) {
    const int index = setting.size() >= 2 && setting[1] == '=' ? ParameterIndex(setting[0]) : -1;
    if (index < 0)
      return "--set takes <letter>=<number> with the letter one of k, t, r, s, n, not '" + setting +
             "'";
    const std::string text = setting.substr(2);
    try {
      const ParsedNumber number = ParseNumber(text);
      values[static_cast<std::size_t>(index)] = number.Value;
      if (number.ErrorPos != 0)
        warnings += "graph3d: warning: --set '" + setting + "' is read as " + setting[0] + '=' +
                    FormatNumber(number.Value) + '\n';
    } catch (const FloatFault& fault) {
      return "--set '" + setting + "': " + fault.what();
    }
  }
  return {};
}

// The sweep, the kind of animation by the --render name, and its speed. Returns what is wrong,
// empty when all is good.
std::string ReadAnimationOptions(ParsedCommandLine& parsed, const std::string& path,
                                 ParameterSweep& sweep, AnimationTarget& target) {
  std::string error = ParseSweep(parsed.values["animate"], sweep);
  if (!error.empty()) return error;
  std::string ending = path.substr(std::min(path.size(), path.rfind('.')));
  for (char& c : ending)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ending == ".gif") {
    target.Format = AnimationFormat::kGif;
    target.GifPath = path;
  } else if ((ending == ".png" || ending == ".svg") && ParseFrameNames(path, target.Names)) {
    target.Format = ending == ".png" ? AnimationFormat::kPngFiles : AnimationFormat::kSvgFiles;
  } else {
    return "--animate writes one GIF (--render FILE.gif) or numbered files, by a name with one "
           "%d or %03d (up to %09d) that ends in .png or .svg (--render 'frame-%03d.png'), not "
           "'" +
           path + "'";
  }
  if (parsed.values.count("fps") != 0) {
    const std::string& fps = parsed.values["fps"];
    int value = 0;
    for (const char c : fps)
      value = c >= '0' && c <= '9' && value <= kMaxFramesPerSecond ? value * 10 + (c - '0') : -1;
    if (fps.empty() || value < 1 || value > kMaxFramesPerSecond)
      return "--fps takes a whole number from 1 to " + std::to_string(kMaxFramesPerSecond) +
             ", not '" + fps + "'";
    if (target.Format != AnimationFormat::kGif)
      return "--fps sets the speed of an animated GIF: numbered files have none";
    target.FramesPerSecond = value;
  }
  return {};
}

// The animation's frames written in turn. A frame that fails ends it as a single picture's run
// ends: its text first, then which frame and value, the frames before it written.
int Animate(const PanelTexts& texts, const RenderOptions& options, const ParameterSweep& sweep,
            const AnimationTarget& target, std::map<std::string, std::string>& values,
            const std::string& parameterWarnings, std::ostream& errors) {
  const AnimationResult result = WriteAnimation(texts, options, sweep, target);
  const char letter = kParameterLetters[static_cast<std::size_t>(sweep.Parameter)];
  const std::string frame = "frame " + std::to_string(result.FailedFrame + 1) + " of " +
                            std::to_string(sweep.Frames) + ", " + letter + '=' +
                            FormatNumber(result.FailedValue);
  const std::string written =
      result.FramesWritten == 0 ? "no frame is written"
      : result.FramesWritten == 1
          ? "frame 1 is written"
          : "frames 1 to " + std::to_string(result.FramesWritten) + " are written";
  if (result.Ending == AnimationEnding::kFrameFailed) {
    errors << result.Outcome.Text << '\n'
           << "graph3d: stopped at " << frame << "; " << written << '\n';
    if (result.Outcome.Ending == RenderEnding::kError) Explain(result.Outcome.Report, errors);
  }
  WarnOfFieldsNotNumbers(values, errors);
  errors << parameterWarnings;
  if (result.Ending == AnimationEnding::kWriteFailed) {
    errors << "graph3d: cannot write '" << result.FailedPath << "': " << result.Why;
    if (result.FailedFrame >= 0) errors << " (" << frame << "; " << written << ')';
    errors << '\n';
    return kExitBadCommand;
  }
  return result.Ending == AnimationEnding::kWritten ? kExitDrawn : kExitRunStopped;
}

// A step of the command line either lets it go on (nothing) or ends it with an exit status,
// having written its message.
using StepEnd = std::optional<int>;

// A refused command line: the reason, then the pointer to --help.
int Refuse(std::ostream& errors, const std::string& reason) {
  errors << "graph3d: " << reason << "\nTry --help.\n";
  return kExitBadCommand;
}

// What the checked options ask for: the plot, where it goes, and how.
struct Request {
  PlotSettings Settings;
  ParameterValues Parameters = {};
  std::string ParameterWarnings;
  std::string Path;  // --render's, empty without it
  PictureKind Kind = PictureKind::kPng;
  bool Animate = false;
  ParameterSweep Sweep;
  AnimationTarget Target;
};

// Help, version, and the lines that ask for no picture or plot file at all.
StepEnd AnswerWithoutPlot(const ParsedCommandLine& parsed, const std::vector<Option>& options,
                          std::ostream& out, std::ostream& errors) {
  const auto isSet = [&](const char* name) { return parsed.values.count(name) != 0; };
  if (isSet("help")) {
    out << HelpText(options);
    return kExitDrawn;
  }
  if (isSet("version")) {
    out << "graph3d " << GRAPH3D_VERSION << '\n';
    return kExitDrawn;
  }
  if (!parsed.positional.empty())
    return Refuse(errors, "unexpected argument '" + parsed.positional.front() +
                              "'\n(a plot file opens in the desktop program as 'graph3d FILE', "
                              "or renders with '--plot FILE --render FILE.png')");
  if (!isSet("render") && !isSet("save-plot"))
    return Refuse(errors, "--render FILE.png (or --save-plot FILE) is required with options");
  return {};
}

// The picture's file: its kind, or the animation it holds.
StepEnd ReadTarget(ParsedCommandLine& parsed, Request& request, std::ostream& errors) {
  const bool render = parsed.values.count("render") != 0;
  request.Path = render ? parsed.values["render"] : std::string();
  request.Animate = parsed.values.count("animate") != 0;
  request.Kind = render ? KindOfPath(request.Path) : PictureKind::kPng;
  if (request.Animate) {
    const std::string error =
        ReadAnimationOptions(parsed, request.Path, request.Sweep, request.Target);
    if (!error.empty()) return Refuse(errors, error);
  } else if (parsed.values.count("fps") != 0) {
    return Refuse(errors, "--fps sets the speed of an animation: it needs --animate");
  } else if (request.Kind == PictureKind::kUnknown) {
    return Refuse(errors, "cannot tell the picture's kind from '" + request.Path +
                              "': the file name must end in .png or .svg");
  }
  return {};
}

// Every option with a value of its own kind checked before anything is read or written.
StepEnd CheckViewOptions(ParsedCommandLine& parsed, std::ostream& errors) {
  const auto isSet = [&](const char* name) { return parsed.values.count(name) != 0; };
  if (isSet("mesh") && MeshDivisionsOf(parsed.values["mesh"]) == 0)
    return Refuse(errors, "--mesh takes a whole number from 1 to " +
                              std::to_string(kMaxMeshDivisions) + ", not '" +
                              parsed.values["mesh"] + "'");
  const std::size_t extra = parsed.everyValue["also"].size();
  if (extra > static_cast<std::size_t>(kMaxExtraFunctions))
    return Refuse(errors, "at most " + std::to_string(kMaxExtraFunctions) + " --also functions (" +
                              std::to_string(kMaxFunctions) + " functions in all), not " +
                              std::to_string(extra));
  if (isSet("size") && !ParseViewSize(parsed.values["size"]))
    return Refuse(errors, "--size takes <width>x<height>, each a whole number from " +
                              std::to_string(kSmallestViewSide) + " to " +
                              std::to_string(kLargestViewSide) + ", not '" + parsed.values["size"] +
                              "'");
  if (isSet("projection")) {
    const std::string& kind = parsed.values["projection"];
    if (kind != "parallel" && kind != "central")
      return Refuse(errors, "--projection takes central or parallel, not '" + kind + "'");
  }
  SurfaceStyle style = SurfaceStyle::kMesh;
  if (isSet("style") && !SurfaceStyleFromName(parsed.values["style"], style))
    return Refuse(errors, "unknown --style '" + parsed.values["style"] + "': choose " +
                              ChoiceList(kSurfaceStyles, SurfaceStyleName));
  Palette palette = Palette::kViridis;
  if (isSet("palette") && !PaletteFromName(parsed.values["palette"], palette))
    return Refuse(errors, "unknown --palette '" + parsed.values["palette"] + "': choose " +
                              ChoiceList(kPalettes, PaletteName));
  return {};
}

// The plot file first; every option given on the command line takes precedence over it.
StepEnd GatherSettings(ParsedCommandLine& parsed, PlotSettings& settings, std::ostream& errors) {
  const auto isSet = [&](const char* name) { return parsed.values.count(name) != 0; };
  // Without a file or --y2, the top edge is derived as the panel shows it after the x fields
  // have been left.
  settings.TopEdgeGiven = false;
  if (isSet("plot")) {
    const std::string plotPath = parsed.values["plot"];
    PlotFileReading reading = ReadPlotFile(plotPath);
    if (!reading.Read) {
      errors << "graph3d: cannot open the plot file '" << plotPath << "': " << reading.Error
             << '\n';
      return kExitBadCommand;
    }
    for (const std::string& warning : reading.Warnings)
      errors << "graph3d: warning: '" << plotPath << "': " << warning << '\n';
    settings = std::move(reading.Settings);
  }
  for (const FieldOption& field : kFieldOptions)
    if (isSet(field.name)) settings.Texts.*field.field = parsed.values[field.name];
  if (isSet("y2")) settings.TopEdgeGiven = true;
  if (isSet("mesh")) settings.MeshDivisions = MeshDivisionsOf(parsed.values["mesh"]);
  if (isSet("hidden-lines")) settings.HiddenLines = true;
  if (isSet("axes")) settings.Axes = true;
  if (isSet("style")) settings.Style = parsed.values["style"];
  if (isSet("palette")) settings.Palette = parsed.values["palette"];
  if (isSet("shade")) settings.Shade = true;
  if (isSet("size")) {
    const ViewSize size = *ParseViewSize(parsed.values["size"]);
    settings.Width = size.Width;
    settings.Height = size.Height;
  }
  if (isSet("projection")) settings.Projection = parsed.values["projection"];
  if (isSet("also")) {
    settings.Functions.clear();
    for (const std::string& text : parsed.everyValue["also"])
      settings.Functions.push_back({text});
  }
  return {};
}

// The file's parameters, then --set's over them; the file keeps each value's text.
StepEnd ReadParameters(ParsedCommandLine& parsed, Request& request, std::ostream& errors) {
  PlotSettings& settings = request.Settings;
  for (const ParameterSetting& parameter : settings.Parameters) {
    try {
      request.Parameters[static_cast<std::size_t>(ParameterIndex(parameter.Name[0]))] =
          ParseNumber(parameter.Value).Value;
    } catch (const FloatFault& fault) {
      errors << "graph3d: parameter " << parameter.Name << " of the plot file: " << fault.what()
             << '\n';
      return kExitBadCommand;
    }
  }
  const std::vector<std::string>& sets = parsed.everyValue["set"];
  const std::string error =
      ReadParameterSettings(sets, request.Parameters, request.ParameterWarnings);
  if (!error.empty()) return Refuse(errors, error);
  for (const std::string& setting : sets) {
    const std::string name(1,
                           kParameterLetters[static_cast<std::size_t>(ParameterIndex(setting[0]))]);
    auto kept = std::find_if(settings.Parameters.begin(), settings.Parameters.end(),
                             [&name](const ParameterSetting& p) { return p.Name == name; });
    if (kept == settings.Parameters.end())
      kept = settings.Parameters.insert(settings.Parameters.end(), ParameterSetting{name});
    kept->Value = setting.substr(2);
  }
  return {};
}

// --save-plot's file; without --render that is all there is to do.
StepEnd SavePlot(ParsedCommandLine& parsed, const Request& request, std::ostream& errors) {
  if (parsed.values.count("save-plot") == 0) return {};
  const std::string plotPath = parsed.values["save-plot"];
  std::string why;
  if (!WritePlotFile(request.Settings, plotPath, why)) {
    errors << "graph3d: cannot write the plot file '" << plotPath << "': " << why << '\n';
    return kExitBadCommand;
  }
  if (parsed.values.count("render") != 0) return {};
  WarnOfFieldsNotNumbers(parsed.values, errors);
  return kExitDrawn;
}

// The run, its messages, and the picture's file.
int RenderPicture(ParsedCommandLine& parsed, const Request& request, std::ostream& errors) {
  const PlotSettings& settings = request.Settings;
  RenderOptions renderOptions;
  renderOptions.Size = ViewSize{settings.Width, settings.Height};
  renderOptions.DeriveTopEdge = !settings.TopEdgeGiven;
  renderOptions.Plot = PlotOptionsOf(settings);
  renderOptions.Plot.Parameters = request.Parameters;
  VectorPicture vector;
  VectorRecorder recorder(vector);
  if (request.Kind == PictureKind::kSvg) renderOptions.Plot.Drawer = &recorder;
  if (request.Animate)
    return Animate(settings.Texts, renderOptions, request.Sweep, request.Target, parsed.values,
                   request.ParameterWarnings, errors);

  auto draw = std::make_unique<TDraw3D>();  // the curve buffer is large
  const RenderOutcome outcome = Render(*draw, settings.Texts, renderOptions);
  if (!outcome.Text.empty()) errors << outcome.Text << '\n';
  if (outcome.Ending == RenderEnding::kError) Explain(outcome.Report, errors);
  WarnOfFieldsNotNumbers(parsed.values, errors);
  errors << request.ParameterWarnings;

  std::string why;
  const bool written = request.Kind == PictureKind::kSvg
                           ? WriteTextFile(SvgText(vector), request.Path, why)
                           : WritePng(draw->Image, request.Path, why);
  if (!written) {
    errors << "graph3d: cannot write '" << request.Path << "': " << why << '\n';
    return kExitBadCommand;
  }
  return outcome.Ending == RenderEnding::kDrawn ? kExitDrawn : kExitRunStopped;
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& arguments, std::ostream& out,
                   std::ostream& terminalErrors) {
  // Messages quote texts from the command line, the run and files: none reaches the terminal
  // raw.
  PrintableStream errors(terminalErrors);
  const std::vector<Option> options = Options();
  ParsedCommandLine parsed;
  const std::string error = ParseArguments(arguments, options, parsed);
  if (!error.empty()) return Refuse(errors, error);
  if (const StepEnd end = AnswerWithoutPlot(parsed, options, out, errors)) return *end;
  // A plot is coming. A thread takes a few hundred microseconds to start here: started now, it
  // is ready by the time a surface's first pass wants it, instead of joining late or not at all.
  StartHelperThreads();
  Request request;
  if (const StepEnd end = ReadTarget(parsed, request, errors)) return *end;
  if (const StepEnd end = CheckViewOptions(parsed, errors)) return *end;
  if (const StepEnd end = GatherSettings(parsed, request.Settings, errors)) return *end;
  if (const StepEnd end = ReadParameters(parsed, request, errors)) return *end;
  if (const StepEnd end = SavePlot(parsed, request, errors)) return *end;
  return RenderPicture(parsed, request, errors);
}

int RunCommandLine(int argc, char** argv) {
  // The bytes as the program receives them: the path goes to fopen unchanged.
  const std::vector<std::string> arguments(argv, argv + argc);
  return RunCommandLine(arguments, std::cout, std::cerr);
}

}  // namespace graph3d
