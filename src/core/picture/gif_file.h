// An animation kept as one looping GIF (giflib), written frame by frame. A frame is stored as
// the rectangle where it differs from the frame before, laid over it, so a decoder shows each
// frame whole while the file and the time to write it shrink with what stays still.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image_buffer.h"

namespace graph3d {

// The GIF's limit for one frame's colours.
inline constexpr int kGifPaletteSize = 256;

// A block of an image as palette indices. With at most kGifPaletteSize colours the palette
// holds them exactly; with more, giflib's median cut reduces them (each channel first cut to 5
// bits, then the colour space split at the median of its widest side until there are 256
// boxes, each standing for the average of its colours).
struct IndexedPixels {
  std::vector<std::array<std::uint8_t, 3>> Palette;  // red, green, blue
  std::vector<std::uint8_t> Indices;                 // row by row
  bool Exact = true;
};
IndexedPixels IndexColours(const ImageBuffer& image, const PixelRect& area);

class GifAnimation {
 public:
  GifAnimation();
  ~GifAnimation();
  GifAnimation(const GifAnimation&) = delete;
  GifAnimation& operator=(const GifAnimation&) = delete;

  // Creates the file (by its name as given) for frames of this size, each shown for the
  // delay, in hundredths of a second, looping for ever. False: why says the system's reason.
  bool Open(const std::string& path, int width, int height, int delayCentiseconds,
            std::string& why);
  // The image must have the size given to Open.
  bool AddFrame(const ImageBuffer& image, std::string& why);
  // Ends the file. Without a call the destructor closes it, ignoring errors.
  bool Close(std::string& why);

  int FrameCount() const;
  // Frames whose colours had to be reduced.
  int ReducedFrames() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace graph3d
