// The desktop program lives in a shared library that the executable opens only when it is
// started without arguments, so that the command-line render never loads Qt.
#pragma once

// The name the executable looks up in the library.
#define GRAPH3D_DESKTOP_ENTRY "graph3d_desktop_main"

extern "C" __attribute__((visibility("default"))) int graph3d_desktop_main(int argc, char** argv);
