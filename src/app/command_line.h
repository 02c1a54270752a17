// The headless render: `graph3d --render FILE [field options]` runs the plotting run
// without any window and writes the picture as PNG or SVG, by the file's ending. It needs no
// display and no Qt: the program reaches it without loading the desktop libraries, which would
// cost most of its start.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace graph3d {

inline constexpr int kExitDrawn = 0;       // the whole mesh was drawn
inline constexpr int kExitRunStopped = 1;  // an error text or a fault ended the run early
inline constexpr int kExitBadCommand = 2;  // a bad command line, or the picture cannot be written

// argv[0] is the program; the rest are its options.
int RunCommandLine(int argc, char** argv);

// The same over the arguments as given (the first is the program), writing help and version to
// out and every message to errors.
int RunCommandLine(const std::vector<std::string>& arguments, std::ostream& out,
                   std::ostream& errors);

}  // namespace graph3d
