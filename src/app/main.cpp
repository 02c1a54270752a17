// With no arguments, or a plot file alone, the desktop program; with options the headless
// command-line render, which runs without loading Qt at all.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "command_line.h"
#include "desktop_entry.h"
#include "printable_text.h"

namespace {

// Installed, the desktop library lies in GRAPH3D_DESKTOP_DIRECTORY relative to the executable's
// folder; in the build tree it lies beside the executable. Only the executable's own location
// is trusted: never a path from the environment or the command line. Empty when the folder
// cannot be read.
std::string DesktopLibraryPath() {
  std::string exe(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", exe.data(), exe.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= exe.size()) return {};
  exe.resize(static_cast<std::size_t>(length));
  const std::string folder = exe.substr(0, exe.rfind('/') + 1);
  const std::string installed = folder + GRAPH3D_DESKTOP_DIRECTORY + "/" + GRAPH3D_DESKTOP_LIBRARY;
  const std::string beside = folder + GRAPH3D_DESKTOP_LIBRARY;
  // When neither is there, the loader's message names the installed place.
  if (access(installed.c_str(), F_OK) != 0 && access(beside.c_str(), F_OK) == 0) return beside;
  return installed;
}

}  // namespace

int main(int argc, char** argv) {
  // A plot file alone opens in the desktop program; anything else is the command line.
  const bool plotFileAlone = argc == 2 && argv[1][0] != '-' && argv[1][0] != '\0';
  if (argc > 1 && !plotFileAlone) return graph3d::RunCommandLine(argc, argv);

  const std::string path = DesktopLibraryPath();
  if (path.empty()) {
    std::fprintf(stderr, "graph3d: cannot find the program's own folder\n");
    return graph3d::kExitBadCommand;
  }
  void* library = dlopen(path.c_str(), RTLD_NOW);
  if (library == nullptr) {
    std::fprintf(stderr, "graph3d: %s\n", graph3d::PrintableText(dlerror()).c_str());
    return graph3d::kExitBadCommand;
  }
  using Entry = int (*)(int, char**);
  const auto entry = reinterpret_cast<Entry>(dlsym(library, GRAPH3D_DESKTOP_ENTRY));
  if (entry == nullptr) {
    std::fprintf(stderr, "graph3d: %s\n", graph3d::PrintableText(dlerror()).c_str());
    return graph3d::kExitBadCommand;
  }
  return entry(argc, argv);
}
