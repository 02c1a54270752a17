// An animation: one parameter swept evenly from one value to another, each frame a whole render
// of the panel's texts with that value, written into one looping GIF or into numbered PNG or
// SVG files.
#pragma once

#include <functional>
#include <string>

#include "parameters.h"
#include "plot_run.h"
#include "render.h"

namespace graph3d {

inline constexpr int kMaxAnimationFrames = 10000;
inline constexpr int kDefaultFramesPerSecond = 25;
// A GIF counts its delays in hundredths of a second, and viewers slow down delays under two.
inline constexpr int kMaxFramesPerSecond = 50;

struct ParameterSweep {
  int Parameter = 1;  // an index into ParameterValues
  double From = 0.0;
  double To = 0.0;
  int Frames = 1;  // 1 to kMaxAnimationFrames
};

// "t=FROM:TO:FRAMES": a parameter letter, two numbers in full as ParseNumber reads them, and a
// whole number of frames. Returns what is wrong, empty when the text is good.
std::string ParseSweep(const std::string& text, ParameterSweep& sweep);

// The value of frame (from 0): From and To exactly at the ends, even steps between.
double SweepValue(const ParameterSweep& sweep, int frame);

// A name for numbered files: the text around one integer conversion, "%d" or "%0<w>d" with w
// from 1 to 9. Everything else in the text is taken literally; nothing is given to printf.
struct FrameNames {
  std::string Before;
  std::string After;
  int Width = 0;  // digits at least, zeros in front
};

// False when text holds no such conversion or more than one.
bool ParseFrameNames(const std::string& text, FrameNames& names);
std::string FrameFileName(const FrameNames& names, int number);

enum class AnimationFormat { kGif, kPngFiles, kSvgFiles };

struct AnimationTarget {
  AnimationFormat Format = AnimationFormat::kGif;
  std::string GifPath;  // kGif
  FrameNames Names;     // the numbered files, numbered from 1
  int FramesPerSecond = kDefaultFramesPerSecond;
};

// A GIF frame's delay, in whole hundredths of a second: 25 frames a second is 4.
int GifDelay(int framesPerSecond);

enum class AnimationEnding {
  kWritten,      // every frame
  kFrameFailed,  // a frame's run ended on an error or fault; the frames before it are written
  kWriteFailed,  // a file could not be written (or was not started)
  kStopped,      // the caller's progress asked to stop
};

struct AnimationResult {
  AnimationEnding Ending = AnimationEnding::kWritten;
  int FramesWritten = 0;
  // The frame that failed (from 0) and its value; its outcome for kFrameFailed.
  int FailedFrame = -1;
  double FailedValue = 0.0;
  RenderOutcome Outcome;
  // For kWriteFailed: the file and the system's reason.
  std::string FailedPath;
  std::string Why;
  // GIF frames whose colours had to be reduced to the palette's 256.
  int ReducedFrames = 0;
};

// Renders each frame of the sweep with options (the other parameters as they stand there) and
// writes it. progress, if given, is called before each frame with its index; false stops. A GIF
// that got no frame is removed again.
AnimationResult WriteAnimation(const PanelTexts& texts, const RenderOptions& options,
                               const ParameterSweep& sweep, const AnimationTarget& target,
                               const std::function<bool(int)>& progress = {});

}  // namespace graph3d
