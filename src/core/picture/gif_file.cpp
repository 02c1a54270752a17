#include "gif_file.h"

#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "output_file.h"

namespace graph3d {
namespace {

std::uint32_t ColourAt(const std::uint8_t* bgr) {
  return static_cast<std::uint32_t>(bgr[2]) << 16 | static_cast<std::uint32_t>(bgr[1]) << 8 |
         bgr[0];
}

// Colour to palette index for a frame's few colours: open addressing over a table four times
// the palette, so a probe rarely goes past its first slot.
class ColourTable {
 public:
  // The colour's index, a new one if there is room; -1 when the palette is full. Kept out of
  // the pixel loop, which then holds its pointers in registers.
  [[gnu::noinline]] int Find(std::uint32_t colour,
                             std::vector<std::array<std::uint8_t, 3>>& palette) {
    std::size_t slot = (colour * 2654435761u) >> 22;
    for (;; slot = (slot + 1) % kSlots) {
      if (keys_[slot] == 0) {
        if (palette.size() == kGifPaletteSize) return -1;
        keys_[slot] = colour + 1;
        values_[slot] = static_cast<std::uint8_t>(palette.size());
        palette.push_back({static_cast<std::uint8_t>(colour >> 16),
                           static_cast<std::uint8_t>(colour >> 8),
                           static_cast<std::uint8_t>(colour)});
        return values_[slot];
      }
      if (keys_[slot] == colour + 1) return values_[slot];
    }
  }

 private:
  static constexpr std::size_t kSlots = 1024;
  std::array<std::uint32_t, kSlots> keys_{};  // colour + 1; 0 is an empty slot
  std::array<std::uint8_t, kSlots> values_{};
};

// More colours than a palette holds: giflib's median cut over the block.
IndexedPixels ReduceColours(const ImageBuffer& image, const PixelRect& area) {
  const std::size_t count = static_cast<std::size_t>(area.Width) * area.Height;
  std::vector<GifByteType> red(count);
  std::vector<GifByteType> green(count);
  std::vector<GifByteType> blue(count);
  std::size_t i = 0;
  for (int y = area.Top; y < area.Top + area.Height; ++y) {
    const std::uint8_t* pixel = image.ScanLine(y) + 3 * area.Left;
    for (int x = 0; x < area.Width; ++x, pixel += 3, ++i) {
      blue[i] = pixel[0];
      green[i] = pixel[1];
      red[i] = pixel[2];
    }
  }
  IndexedPixels indexed;
  indexed.Exact = false;
  indexed.Indices.resize(count);
  std::array<GifColorType, kGifPaletteSize> map{};
  int size = kGifPaletteSize;
  GifQuantizeBuffer(static_cast<unsigned>(area.Width), static_cast<unsigned>(area.Height), &size,
                    red.data(), green.data(), blue.data(), indexed.Indices.data(), map.data());
  // giflib cuts at five bits a channel and gives each box its centre: the white background would
  // come out (248, 248, 248). Each entry becomes the mean of the pixels it stands for instead, so
  // that a colour alone in its box, as the background and the lines are, stays exact.
  std::array<std::array<std::uint64_t, 4>, kGifPaletteSize> sums{};
  for (std::size_t at = 0; at < count; ++at) {
    std::array<std::uint64_t, 4>& sum = sums[indexed.Indices[at]];
    sum[0] += red[at];
    sum[1] += green[at];
    sum[2] += blue[at];
    ++sum[3];
  }
  const auto mean = [](std::uint64_t total, std::uint64_t n) {
    return static_cast<std::uint8_t>((total + n / 2) / n);
  };
  for (int c = 0; c < size; ++c) {
    const std::array<std::uint64_t, 4>& sum = sums[static_cast<std::size_t>(c)];
    if (sum[3] == 0)
      indexed.Palette.push_back({map[c].Red, map[c].Green, map[c].Blue});
    else
      indexed.Palette.push_back({mean(sum[0], sum[3]), mean(sum[1], sum[3]), mean(sum[2], sum[3])});
  }
  return indexed;
}

// Where two images of one size differ, as one block; empty when they are the same.
PixelRect ChangedArea(const ImageBuffer& image, const ImageBuffer& before) {
  const std::size_t rowBytes = 3 * static_cast<std::size_t>(image.Width());
  int top = 0;
  while (top < image.Height() &&
         std::memcmp(image.ScanLine(top), before.ScanLine(top), rowBytes) == 0)
    ++top;
  if (top == image.Height()) return {};
  int bottom = image.Height() - 1;
  while (std::memcmp(image.ScanLine(bottom), before.ScanLine(bottom), rowBytes) == 0)
    --bottom;
  int left = image.Width();
  int right = -1;
  for (int y = top; y <= bottom; ++y) {
    const std::uint8_t* a = image.ScanLine(y);
    const std::uint8_t* b = before.ScanLine(y);
    int x = 0;
    while (x < left && std::memcmp(a + 3 * x, b + 3 * x, 3) == 0)
      ++x;
    left = std::min(left, x);
    x = image.Width() - 1;
    while (x > right && std::memcmp(a + 3 * x, b + 3 * x, 3) == 0)
      --x;
    right = std::max(right, x);
  }
  return {left, top, right - left + 1, bottom - top + 1};
}

void CopyImage(const ImageBuffer& from, ImageBuffer& to) {
  if (to.Width() != from.Width() || to.Height() != from.Height())
    to.Resize(from.Width(), from.Height());
  for (int y = 0; y < from.Height(); ++y)
    std::memcpy(to.ScanLine(y), from.ScanLine(y), 3 * static_cast<std::size_t>(from.Width()));
}

int WriteToFile(GifFileType* gif, const GifByteType* bytes, int length) {
  return static_cast<int>(
      std::fwrite(bytes, 1, static_cast<std::size_t>(length), static_cast<FILE*>(gif->UserData)));
}

}  // namespace

IndexedPixels IndexColours(const ImageBuffer& image, const PixelRect& area) {
  IndexedPixels indexed;
  const int width = area.Width;
  indexed.Indices.resize(static_cast<std::size_t>(width) * area.Height);
  ColourTable table;
  // Mostly long runs of white: a pixel like the one before costs no look-up. Everything the
  // loop reads is local, since its byte stores could alias anything else.
  std::uint32_t last = 0;
  int lastIndex = -1;
  for (int y = 0; y < area.Height; ++y) {
    const std::uint8_t* const row = image.ScanLine(area.Top + y) + 3 * area.Left;
    std::uint8_t* const out = indexed.Indices.data() + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t colour = ColourAt(row + 3 * x);
      if (colour != last || lastIndex < 0) {
        lastIndex = table.Find(colour, indexed.Palette);
        if (lastIndex < 0) return ReduceColours(image, area);
        last = colour;
      }
      out[x] = static_cast<std::uint8_t>(lastIndex);
    }
  }
  return indexed;
}

struct GifAnimation::State {
  FILE* File = nullptr;
  GifFileType* Gif = nullptr;
  int Width = 0;
  int Height = 0;
  int Delay = 0;
  int Frames = 0;
  int Reduced = 0;
  ImageBuffer Previous;
};

GifAnimation::GifAnimation() : state_(std::make_unique<State>()) {}

GifAnimation::~GifAnimation() {
  if (state_->File != nullptr) {
    std::string ignored;
    Close(ignored);
  }
}

int GifAnimation::FrameCount() const {
  return state_->Frames;
}

int GifAnimation::ReducedFrames() const {
  return state_->Reduced;
}

bool GifAnimation::Open(const std::string& path, int width, int height, int delayCentiseconds,
                        std::string& why) {
  State& s = *state_;
  s.File = OpenForWriting(path, why);
  if (s.File == nullptr) return false;
  s.Width = width;
  s.Height = height;
  s.Delay = delayCentiseconds;
  errno = 0;
  int error = 0;
  s.Gif = EGifOpen(s.File, WriteToFile, &error);
  bool written = s.Gif != nullptr;
  if (written) {
    EGifSetGifVersion(s.Gif, true);
    // No global palette: each frame carries its own, exact for its own colours.
    written = EGifPutScreenDesc(s.Gif, width, height, 8, 0, nullptr) == GIF_OK;
    // Loop for ever: the application extension every browser and viewer reads.
    static const GifByteType kNetscape[] = "NETSCAPE2.0";
    static const GifByteType kLoopForever[] = {1, 0, 0};
    written = written && EGifPutExtensionLeader(s.Gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
              EGifPutExtensionBlock(s.Gif, 11, kNetscape) == GIF_OK &&
              EGifPutExtensionBlock(s.Gif, 3, kLoopForever) == GIF_OK &&
              EGifPutExtensionTrailer(s.Gif) == GIF_OK;
  }
  if (written) return true;
  why = errno != 0 ? std::strerror(errno) : GifErrorString(s.Gif != nullptr ? s.Gif->Error : error);
  if (s.Gif != nullptr) EGifCloseFile(s.Gif, &error);
  s.Gif = nullptr;
  std::fclose(s.File);
  s.File = nullptr;
  return false;
}

bool GifAnimation::AddFrame(const ImageBuffer& image, std::string& why) {
  State& s = *state_;
  if (image.Width() != s.Width || image.Height() != s.Height) {
    why = "a frame of another size";
    return false;
  }
  PixelRect area{0, 0, s.Width, s.Height};
  if (s.Frames > 0) {
    area = ChangedArea(image, s.Previous);
    // A frame like the one before still takes its delay: one pixel, unchanged.
    if (area.Empty()) area = {0, 0, 1, 1};
  }
  const IndexedPixels indexed = IndexColours(image, area);

  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.DelayTime = s.Delay;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  const std::size_t extensionLength = EGifGCBToExtension(&control, extension);

  // giflib takes palettes of a power of two, two colours at least.
  const int mapSize = 1 << std::max(1, GifBitSize(static_cast<int>(indexed.Palette.size())));
  std::vector<GifColorType> colours(static_cast<std::size_t>(mapSize));
  for (std::size_t i = 0; i < indexed.Palette.size(); ++i)
    colours[i] = {indexed.Palette[i][0], indexed.Palette[i][1], indexed.Palette[i][2]};
  ColorMapObject* map = GifMakeMapObject(mapSize, colours.data());

  errno = 0;
  bool written =
      map != nullptr &&
      EGifPutExtension(s.Gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extensionLength),
                       extension) == GIF_OK &&
      EGifPutImageDesc(s.Gif, area.Left, area.Top, area.Width, area.Height, false, map) == GIF_OK;
  // giflib's line writer takes a non-const row; it only reads it.
  auto* row = const_cast<GifPixelType*>(indexed.Indices.data());
  for (int y = 0; written && y < area.Height; ++y, row += area.Width)
    written = EGifPutLine(s.Gif, row, area.Width) == GIF_OK;
  GifFreeMapObject(map);
  if (!written) {
    why = errno != 0 ? std::strerror(errno) : GifErrorString(s.Gif->Error);
    return false;
  }
  CopyImage(image, s.Previous);
  ++s.Frames;
  if (!indexed.Exact) ++s.Reduced;
  return true;
}

bool GifAnimation::Close(std::string& why) {
  State& s = *state_;
  if (s.File == nullptr) return true;
  errno = 0;
  int error = 0;
  const bool ended = EGifCloseFile(s.Gif, &error) == GIF_OK;
  s.Gif = nullptr;
  if (!ended && errno == 0) why = GifErrorString(error);
  FILE* file = s.File;
  s.File = nullptr;
  return CloseFile(file, ended, why) && ended;
}

}  // namespace graph3d
