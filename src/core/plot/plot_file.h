// The plot file: a plot kept as a small UTF-8 TOML text that a person can read and edit. It
// holds a format version, the panel's twelve texts exactly as they stand, and the view's
// options. Reading never trusts the file: its size is limited, bytes that are not UTF-8, a NUL,
// nesting no plot needs and values of the wrong kind are refused with the line; unknown keys
// are warned of and skipped; a missing key keeps its default. Writing goes to a temporary file
// in the same folder, renamed over the old one, so a plot file is never left half written.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "function_colours.h"
#include "plot_run.h"
#include "view_size.h"

namespace graph3d {

// The version this program writes; it reads this one and older.
inline constexpr int kPlotFileFormat = 1;
// A plot file is a few hundred bytes; this bounds what a bad path (a device, a huge file) costs.
inline constexpr std::size_t kMaxPlotFileBytes = std::size_t{1} << 20;

// Choices the file may name; the first of each is the default.
inline constexpr const char* kPlotStyles[] = {"mesh", "surface", "filled"};
inline constexpr const char* kPlotPalettes[] = {"viridis", "cividis", "turbo", "grey"};
inline constexpr const char* kPlotProjections[] = {"central", "parallel"};
inline constexpr int kMinPictureSide = kSmallestViewSide;
inline constexpr int kMaxPictureSide = kLargestViewSide;
// The panel's function is the first; at most this many in all.
inline constexpr int kMaxPlotFunctions = kMaxFunctions;

struct ExtraFunctionSetting {
  std::string Text;
  bool Hidden = false;

  bool operator==(const ExtraFunctionSetting&) const = default;
};

// Value and limits as texts, read as the panel reads its fields.
struct ParameterSetting {
  std::string Name;
  std::string Value = "0";
  std::string Low = "-10";
  std::string High = "10";

  bool operator==(const ParameterSetting&) const = default;
};

// Everything a plot file holds; the defaults are the program's at start.
struct PlotSettings {
  PanelTexts Texts;
  // False: the top edge is derived from the other three for the picture's proportions, as the
  // command line does without --y2.
  bool TopEdgeGiven = true;
  int MeshDivisions = kDefaultMeshDivisions;
  bool HiddenLines = false;
  bool Axes = false;
  std::string Style = kPlotStyles[0];
  std::string Palette = kPlotPalettes[0];
  bool Shade = false;
  std::string Projection = kPlotProjections[0];
  int Width = kViewWidth;
  int Height = kViewHeight;
  std::vector<ExtraFunctionSetting> Functions;
  std::vector<ParameterSetting> Parameters;

  bool operator==(const PlotSettings&) const = default;
};

struct PlotFileReading {
  // False: Error says why, and Settings are the defaults.
  bool Read = false;
  // A reason, with the line where there is one: "line 3: 'mesh' must be ...".
  std::string Error;
  // Keys skipped, each with its line.
  std::vector<std::string> Warnings;
  PlotSettings Settings;
};

// Reads the file at path: at most kMaxPlotFileBytes, never waiting on a pipe without a writer.
PlotFileReading ReadPlotFile(const std::string& path);
// The same over a text already read.
PlotFileReading ParsePlotText(std::string_view text);

// The file's text: every key, each with a comment where it has choices.
std::string PlotFileText(const PlotSettings& settings);

// Writes the file atomically. False: why gives the reason (a text that is not UTF-8, the
// system's reason), and nothing was changed on disk.
bool WritePlotFile(const PlotSettings& settings, const std::string& path, std::string& why);

// The run's options for these settings: mesh, hidden lines, axes, style, palette, shade,
// projection and the extra functions not hidden; size and parameters are the caller's to map.
PlotOptions PlotOptionsOf(const PlotSettings& settings);
// The other way, for what both hold but the extra functions (the run's options lack the hidden).
void StoreViewOptions(const PlotOptions& options, PlotSettings& settings);

}  // namespace graph3d
