#include "png_file.h"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "output_file.h"

namespace graph3d {
namespace {

// The picture's colours in the order they first appear, when there are at most 256 (a mesh has
// two or three, a filled surface about a palette's worth), and each colour's place among them.
// A pixel mostly repeats the one before it; the others look in a small hash table, since on a
// filled surface nearly every pixel differs from the one before.
class ColourIndex {
 public:
  // False for more than 256 colours.
  bool Collect(const ImageBuffer& image) {
    for (int y = 0; y < image.Height(); ++y) {
      const std::uint8_t* bgr = image.ScanLine(y);
      std::uint32_t lastKey = kNoColour;
      for (int x = 0; x < image.Width(); ++x, bgr += 3) {
        const std::uint32_t key = KeyOf(bgr);
        if (key == lastKey) continue;
        lastKey = key;
        Slot& slot = Find(key);
        if (slot.KeyAndOne != 0) continue;
        if (palette_.size() == kMostColours) return false;
        slot = {key + 1, static_cast<std::uint8_t>(palette_.size())};
        palette_.push_back({bgr[2], bgr[1], bgr[0]});
      }
    }
    return true;
  }
  const std::vector<png_color>& Palette() const { return palette_; }
  // Row y's pixels as palette places, one a byte; every colour must have been collected.
  void IndexRow(const ImageBuffer& image, int y, std::uint8_t* indices) {
    const std::uint8_t* bgr = image.ScanLine(y);
    std::uint32_t lastKey = kNoColour;
    std::uint8_t lastIndex = 0;
    for (int x = 0; x < image.Width(); ++x, bgr += 3) {
      const std::uint32_t key = KeyOf(bgr);
      if (key != lastKey) {
        lastKey = key;
        lastIndex = Find(key).Index;
      }
      indices[x] = lastIndex;
    }
  }

 private:
  static constexpr std::size_t kMostColours = 256;
  static constexpr int kTableBits = 12;  // 16 slots a colour at most: short probes
  static constexpr std::uint32_t kNoColour = 0xffffffff;
  struct Slot {
    std::uint32_t KeyAndOne = 0;  // 0: empty
    std::uint8_t Index = 0;
  };
  static std::uint32_t KeyOf(const std::uint8_t* bgr) {
    return bgr[0] | (bgr[1] << 8) | (std::uint32_t{bgr[2]} << 16);
  }
  // The colour's slot, or the empty one where it would go.
  Slot& Find(std::uint32_t key) {
    constexpr std::uint32_t mask = (std::uint32_t{1} << kTableBits) - 1;
    std::uint32_t at = (key * 0x9E3779B1u) >> (32 - kTableBits);
    while (table_[at].KeyAndOne != 0 && table_[at].KeyAndOne != key + 1)
      at = (at + 1) & mask;
    return table_[at];
  }

  std::vector<Slot> table_ = std::vector<Slot>(std::size_t{1} << kTableBits);
  std::vector<png_color> palette_;
};

// The fewest bits per pixel that hold `colours` palette entries.
int PaletteDepth(std::size_t colours) {
  return colours <= 2 ? 1 : colours <= 4 ? 2 : colours <= 16 ? 4 : 8;
}

// libpng reports its errors by longjmp back into this function, which therefore holds
// nothing that needs destroying; the caller owns the file and the buffers.
bool WritePngRows(FILE* file, const ImageBuffer& image, std::vector<std::uint8_t>& row,
                  ColourIndex& colours) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  // The picture is mostly white: the fastest compression without row filters is nearly as
  // small (runs of white suit run-length matching), and choosing a filter per row would cost
  // more than the rest of the run.
  png_set_compression_level(png, Z_BEST_SPEED);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_strategy(png, Z_RLE);
  const auto width = static_cast<png_uint_32>(image.Width());
  const auto height = static_cast<png_uint_32>(image.Height());
  // With a palette, a third of the bytes or far fewer go through the compression, which is most
  // of what writing costs; the pixels are the same.
  if (colours.Collect(image)) {
    const std::vector<png_color>& palette = colours.Palette();
    png_set_IHDR(png, info, width, height, PaletteDepth(palette.size()), PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    // Run-length matching looks one byte back, so the smallest window does for the few bytes of
    // a mesh's indices. But zlib shifts its whole hash table each time the window fills, which on
    // a byte a pixel (a filled surface) cost more than the compression itself: there a window of
    // 8 KiB shifts 32 times less often for four more pages. A smaller hash and symbol buffer
    // than the default spare some thirty fresh pages, each a fault, for a file about 1 % larger.
    png_set_compression_window_bits(png, PaletteDepth(palette.size()) == 8 ? 13 : 9);
    png_set_compression_mem_level(png, 5);
    png_write_info(png, info);
    // One index a byte in; libpng packs them to the depth. A row at a time: a whole picture of
    // indices would be a hundred fresh pages, and each costs more than indexing a row again.
    png_set_packing(png);
    for (png_uint_32 y = 0; y < height; ++y) {
      colours.IndexRow(image, static_cast<int>(y), row.data());
      png_write_row(png, row.data());
    }
  } else {
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const int rowBytes = 3 * image.Width();
    for (int y = 0; y < image.Height(); ++y) {
      const std::uint8_t* bgr = image.ScanLine(y);
      for (int i = 0; i < rowBytes; i += 3) {
        row[i] = bgr[i + 2];
        row[i + 1] = bgr[i + 1];
        row[i + 2] = bgr[i];
      }
      png_write_row(png, row.data());
    }
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// As WritePngRows, into memory; the caller owns the text.
bool EncodeRgbaRows(std::string& out, int width, int height, const std::uint8_t* rgba) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(
      png, &out,
      [](png_structp writer, png_bytep data, png_size_t length) {
        static_cast<std::string*>(png_get_io_ptr(writer))
            ->append(reinterpret_cast<const char*>(data), length);
      },
      nullptr);
  // Smooth colour, unlike the mostly white picture: libpng's filters pay for themselves here.
  png_set_compression_level(png, Z_DEFAULT_COMPRESSION);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, rgba + 4 * static_cast<std::size_t>(width) * y);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::string RgbaPngBytes(int width, int height, const std::uint8_t* rgba) {
  std::string out;
  if (width <= 0 || height <= 0 || !EncodeRgbaRows(out, width, height, rgba)) return {};
  return out;
}

bool WritePng(const ImageBuffer& image, const std::string& path, std::string& why) {
  FILE* file = OpenForWriting(path, why);
  if (file == nullptr) return false;
  std::vector<std::uint8_t> row(3 * static_cast<std::size_t>(image.Width()));
  ColourIndex colours;
  errno = 0;
  const bool written = WritePngRows(file, image, row, colours);
  return CloseFile(file, written, why);
}

bool WriteTextFile(const std::string& text, const std::string& path, std::string& why) {
  FILE* file = OpenForWriting(path, why);
  if (file == nullptr) return false;
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return CloseFile(file, written, why);
}

}  // namespace graph3d
