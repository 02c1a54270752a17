// Pictures the core alone draws from panel texts, to set beside the window's and the program's.
#pragma once

#include <memory>
#include <string>

#include "plot_run.h"
#include "render.h"
#include "svg_picture.h"

namespace graph3d {

// The vector picture of a run of these texts as the core records it, and the image that run drew.
inline std::string CoreSvg(const PanelTexts& texts, TDraw3D* drawn = nullptr) {
  VectorPicture picture;
  VectorRecorder recorder(picture);
  RenderOptions options;
  options.Plot.Drawer = &recorder;
  auto draw = std::make_unique<TDraw3D>();
  Render(drawn != nullptr ? *drawn : *draw, texts, options);
  return SvgText(picture);
}

}  // namespace graph3d
