// The one road from the panel's texts to a picture: the plotting run into an image of the view
// window's size, with no window, and the outcome as a box or standard error would show it. The
// command line, the exports, the live frames, the tests, the benchmarks and the fuzzers all
// come this way; only "Start" in the window runs the plot through the panel itself.
#pragma once

#include <functional>
#include <string>

#include "draw_state.h"
#include "plot_run.h"
#include "view_size.h"

namespace graph3d {

struct RenderOptions {
  // The image drawn into: the view window's client area in device pixels.
  ViewSize Size;
  // The top edge is not taken from its text but derived from the other three edges and Size,
  // as the panel derives it when the x fields are left.
  bool DeriveTopEdge = false;
  // Called where the window would process its messages, after every completed curve; false
  // stops the run there, as "Exit" does. Empty: the run goes on to its end.
  std::function<bool()> AfterCurve;
  // The view's options for the run itself, as "Start" in the window passes them.
  PlotOptions Plot;
};

enum class RenderEnding {
  kDrawn,    // the whole mesh
  kError,    // an error text ended the run (the "Error" box)
  kFault,    // a floating-point fault ended it (the default error handling's box)
  kStopped,  // AfterCurve asked to stop
};

struct RenderOutcome {
  RenderEnding Ending = RenderEnding::kDrawn;
  // The box's text exactly as shown: the error text, or the fault's text with its full stop.
  std::string Text;
  // For an error text, what the run knew beside it: place, grid point, limits.
  ErrorReport Report;
  // Curves drawn and presented before the run ended.
  int CompletedCurves = 0;
};

// Sizes draw's image to options.Size, clears it white, and runs the texts into it. The state is
// the caller's, so a caller may keep it between renders; nothing in it but the image and what
// the run itself sets is read.
RenderOutcome Render(TDraw3D& draw, const PanelTexts& texts, const RenderOptions& options = {});

}  // namespace graph3d
