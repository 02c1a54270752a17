/*
 * Reads a sweep and a file name pattern from text, then renders the sweep frame by frame and saves
 * each picture. WriteAnimation drives it: a FrameWriter chosen for the target prepares the frame's
 * options, the render fills the one TDraw3D kept across frames, and the writer saves from that
 * state. The order per frame is BeginFrame, render, Write, with one Finish after the loop however
 * it ended. Errors travel back as text or in the result.
 */
#include "animation.h"

#include <cstdio>
#include <memory>

#include "float_fault.h"
#include "gif_file.h"
#include "number_text.h"
#include "png_file.h"
#include "svg_picture.h"

namespace graph3d {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// A number in full, or the reason it is not one.
std::string ReadSweepNumber(const std::string& text, const char* what, double& value) {
  try {
    const ParsedNumber number = ParseNumber(text);
    // Empty text is tested on its own, so a missing number is reported like a malformed one; value
    // is stored only once the whole text has passed.
    if (number.ErrorPos != 0 || text.empty())
      return std::string(what) + " '" + text + "' is not a number";
    value = number.Value;
  } catch (const FloatFault&) {
    return std::string(what) + " '" + text + "' is too large";
  }
  return {};
}

// Writes one frame's picture, from the state the render left.
class FrameWriter {
 public:
  virtual ~FrameWriter() = default;
  // Prepares options for the frame's run.
  virtual void BeginFrame(RenderOptions& /*options*/) {}
  // False: path and why say what failed.
  virtual bool Write(const TDraw3D& draw, int frame, std::string& path, std::string& why) = 0;
  virtual bool Finish(std::string& /*path*/, std::string& /*why*/) { return true; }
  virtual int ReducedFrames() const { return 0; }
};

class GifWriter final : public FrameWriter {
 public:
  GifWriter(const std::string& path, int delay) : path_(path), delay_(delay) {}
  bool Write(const TDraw3D& draw, int, std::string& path, std::string& why) override {
    path = path_;
    // Opening waits for the first rendered frame, because the GIF's width and height are taken
    // from the image. A run that fails before that never touches the path.
    if (!opened_) {
      opened_ = true;
      if (!gif_.Open(path_, draw.Image.Width(), draw.Image.Height(), delay_, why)) return false;
    }
    return gif_.AddFrame(draw.Image, why);
  }
  bool Finish(std::string& path, std::string& why) override {
    path = path_;
    if (!opened_) return true;
    const int frames = gif_.FrameCount();
    const bool closed = gif_.Close(why);
    // A GIF without a frame is no picture any viewer shows.
    if (frames == 0) std::remove(path_.c_str());
    return closed;
  }
  int ReducedFrames() const override { return gif_.ReducedFrames(); }

 private:
  std::string path_;
  int delay_;
  bool opened_ = false;
  GifAnimation gif_;
};

class NumberedWriter final : public FrameWriter {
 public:
  NumberedWriter(const FrameNames& names, bool svg) : names_(names), svg_(svg) {}
  void BeginFrame(RenderOptions& options) override {
    if (!svg_) return;
    // Assigning a fresh picture drops the previous frame's segments but keeps the same object, so
    // the reference held by recorder_ stays valid.
    vector_ = VectorPicture();
    options.Plot.Drawer = &recorder_;
  }
  bool Write(const TDraw3D& draw, int frame, std::string& path, std::string& why) override {
    path = FrameFileName(names_, frame + 1);
    return svg_ ? WriteTextFile(SvgText(vector_), path, why) : WritePng(draw.Image, path, why);
  }

 private:
  FrameNames names_;
  bool svg_;
  VectorPicture vector_;
  VectorRecorder recorder_{vector_};
};

std::unique_ptr<FrameWriter> MakeWriter(const AnimationTarget& target) {
  switch (target.Format) {
    case AnimationFormat::kGif:
      return std::make_unique<GifWriter>(target.GifPath, GifDelay(target.FramesPerSecond));
    case AnimationFormat::kPngFiles:
      return std::make_unique<NumberedWriter>(target.Names, false);
    case AnimationFormat::kSvgFiles:
      // SVG leaves the switch for the return below, which gives the function a result on every
      // path.
      break;
  }
  return std::make_unique<NumberedWriter>(target.Names, true);
}

}  // namespace

std::string ParseSweep(const std::string& text, ParameterSweep& sweep) {
  const std::string form = "--animate takes <letter>=<from>:<to>:<frames>";
  // The size test comes first so that text[1] exists. For "t=0:6.28:50" the colons found below are
  // at 3 and 8, which cuts out "0", "6.28" and "50".
  const int index = text.size() >= 2 && text[1] == '=' ? ParameterIndex(text[0]) : -1;
  if (index < 0) return form + ", the letter one of k, t, r, s, n, not '" + text + "'";
  const std::size_t first = text.find(':', 2);
  const std::size_t second = first == std::string::npos ? first : text.find(':', first + 1);
  if (second == std::string::npos || text.find(':', second + 1) != std::string::npos)
    return form + ", not '" + text + "'";
  ParameterSweep read;
  read.Parameter = index;
  std::string error = ReadSweepNumber(text.substr(2, first - 2), "the start", read.From);
  if (error.empty())
    error = ReadSweepNumber(text.substr(first + 1, second - first - 1), "the end", read.To);
  if (!error.empty()) return form + ": " + error;
  const std::string frames = text.substr(second + 1);
  read.Frames = 0;
  for (const char c : frames) {
    // The limit is tested before each multiplication, so the count never exceeds 100009 and cannot
    // overflow however many digits follow. A bad character resets it to 0, which the range test
    // below rejects, as it does empty text.
    if (!IsDigit(c) || read.Frames > kMaxAnimationFrames) {
      read.Frames = 0;
      break;
    }
    read.Frames = read.Frames * 10 + (c - '0');
  }
  if (read.Frames < 1 || read.Frames > kMaxAnimationFrames)
    return form + ": the frames a whole number from 1 to " + std::to_string(kMaxAnimationFrames) +
           ", not '" + frames + "'";
  // Assigned only after every part has passed, so on an error the caller's sweep is unchanged.
  sweep = read;
  return {};
}

double SweepValue(const ParameterSweep& sweep, int frame) {
  // Returning the ends directly keeps them free of rounding, and a single frame never reaches the
  // division by Frames - 1. From 0 to 10 in 5 frames, frame 1 gives 10 * 1 / 4 = 2.5.
  if (frame <= 0 || sweep.Frames <= 1) return sweep.From;
  if (frame >= sweep.Frames - 1) return sweep.To;
  const long double span = static_cast<long double>(sweep.To) - sweep.From;
  return StoreDouble(sweep.From + span * frame / (sweep.Frames - 1));
}

bool ParseFrameNames(const std::string& text, FrameNames& names) {
  int found = 0;
  FrameNames read;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    // "%d", or "%0" and one digit from 1 to 9, then 'd'.
    std::size_t end = i + 1;
    int width = 0;
    if (end + 1 < text.size() && text[end] == '0' && text[end + 1] >= '1' &&
        text[end + 1] <= '9') {
      width = text[end + 1] - '0';
      end += 2;
    }
    // A '%' that starts no conversion is ordinary text, and "%%" is no escape: "%%d" gives Before
    // "%" and one conversion. "f%03d.png" gives "f", width 3 and ".png".
    if (end >= text.size() || text[end] != 'd') continue;
    if (++found > 1) return false;
    read.Before = text.substr(0, i);
    read.After = text.substr(end + 1);
    read.Width = width;
    i = end;
  }
  if (found != 1) return false;
  names = read;
  return true;
}

std::string FrameFileName(const FrameNames& names, int number) {
  std::string digits = std::to_string(number);
  // Width is a minimum: with 3, number 7 becomes "007" while 1000 keeps its four digits.
  if (static_cast<int>(digits.size()) < names.Width)
    digits.insert(0, static_cast<std::size_t>(names.Width) - digits.size(), '0');
  return names.Before + digits + names.After;
}

int GifDelay(int framesPerSecond) {
  if (framesPerSecond < 1) framesPerSecond = 1;
  // Adding half the divisor rounds to the nearest hundredth: 30 frames a second gives 115 / 30 =
  // 3, and 40 gives 120 / 40 = 3.
  return (100 + framesPerSecond / 2) / framesPerSecond;
}

AnimationResult WriteAnimation(const PanelTexts& texts, const RenderOptions& options,
                               const ParameterSweep& sweep, const AnimationTarget& target,
                               const std::function<bool(int)>& progress) {
  AnimationResult result;
  const std::unique_ptr<FrameWriter> writer = MakeWriter(target);
  auto draw = std::make_unique<TDraw3D>();  // kept between frames: its image is large
  for (int frame = 0; frame < sweep.Frames; ++frame) {
    if (progress && !progress(frame)) {
      result.Ending = AnimationEnding::kStopped;
      break;
    }
    // A fresh copy each frame, so the swept value and any drawer the writer sets stay out of the
    // caller's options.
    RenderOptions frameOptions = options;
    const double value = SweepValue(sweep, frame);
    frameOptions.Plot.Parameters[static_cast<std::size_t>(sweep.Parameter)] = value;
    writer->BeginFrame(frameOptions);
    const RenderOutcome outcome = Render(*draw, texts, frameOptions);
    if (outcome.Ending != RenderEnding::kDrawn) {
      result.Ending = AnimationEnding::kFrameFailed;
      result.FailedFrame = frame;
      result.FailedValue = value;
      result.Outcome = outcome;
      break;
    }
    // Write fills FailedPath even when it succeeds, so the path means something only when Ending
    // is kWriteFailed.
    if (!writer->Write(*draw, frame, result.FailedPath, result.Why)) {
      result.Ending = AnimationEnding::kWriteFailed;
      result.FailedFrame = frame;
      result.FailedValue = value;
      break;
    }
    ++result.FramesWritten;
  }
  std::string path;
  std::string why;
  // Finish runs after a stop or a failed frame too, so that a GIF already begun is closed. Its
  // failure replaces those endings, but an earlier write failure keeps its own path and reason.
  if (!writer->Finish(path, why) && result.Ending != AnimationEnding::kWriteFailed) {
    result.Ending = AnimationEnding::kWriteFailed;
    result.FailedPath = path;
    result.Why = why;
  }
  result.ReducedFrames = writer->ReducedFrames();
  return result;
}

}  // namespace graph3d
