#include "png_file.h"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "output_file.h"
#include "parallel_chunks.h"

namespace graph3d {
namespace {

// Colours in the order they first appear, at most 256, and each colour's place among them. A
// pixel mostly repeats the one before it; the others look in a small hash table, since on a
// filled surface nearly every pixel differs from the one before.
class ColourSet {
 public:
  // Adds the colours of rows [first, end) and counts, per row, the pixels that differ from the
  // one before. False for more than 256 colours.
  bool AddRows(const ImageBuffer& image, int first, int end, int* rowChanges) {
    for (int y = first; y < end; ++y) {
      const std::uint8_t* bgr = image.ScanLine(y);
      std::uint32_t lastKey = kNoColour;
      int changes = 0;
      for (int x = 0; x < image.Width(); ++x, bgr += 3) {
        const std::uint32_t key = KeyOf(bgr);
        if (key == lastKey) continue;
        lastKey = key;
        ++changes;
        if (!Add(key)) return false;
      }
      rowChanges[y] = changes;
    }
    return true;
  }
  // False when the colour is new and there are 256 already.
  bool Add(std::uint32_t key) {
    Slot& slot = Find(key);
    if (slot.KeyAndOne != 0) return true;
    if (palette_.size() == kMostColours) return false;
    slot = {key + 1, static_cast<std::uint8_t>(palette_.size())};
    palette_.push_back({static_cast<png_byte>(key >> 16), static_cast<png_byte>(key >> 8),
                        static_cast<png_byte>(key)});
    return true;
  }
  const std::vector<png_color>& Palette() const { return palette_; }
  // Row y's pixels as palette places, one a byte; every colour must have been added. Only
  // reads, so threads may index rows at once.
  void IndexRow(const ImageBuffer& image, int y, std::uint8_t* indices) const {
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
  static std::uint32_t KeyOf(const png_color& colour) {
    return colour.blue | (colour.green << 8) | (std::uint32_t{colour.red} << 16);
  }

 private:
  static constexpr std::size_t kMostColours = 256;
  // 4 slots a colour at most: short probes, on two pages (each a fault) rather than eight.
  static constexpr int kTableBits = 10;
  static constexpr std::uint32_t kNoColour = 0xffffffff;
  struct Slot {
    std::uint32_t KeyAndOne = 0;  // 0: empty
    std::uint8_t Index = 0;
  };
  static std::uint32_t KeyOf(const std::uint8_t* bgr) {
    return bgr[0] | (bgr[1] << 8) | (std::uint32_t{bgr[2]} << 16);
  }
  // The colour's slot, or the empty one where it would go.
  Slot& Find(std::uint32_t key) { return table_[Place(key)]; }
  const Slot& Find(std::uint32_t key) const { return table_[Place(key)]; }
  std::size_t Place(std::uint32_t key) const {
    constexpr std::uint32_t mask = (std::uint32_t{1} << kTableBits) - 1;
    std::uint32_t at = (key * 0x9E3779B1u) >> (32 - kTableBits);
    while (table_[at].KeyAndOne != 0 && table_[at].KeyAndOne != key + 1)
      at = (at + 1) & mask;
    return at;
  }

  std::vector<Slot> table_ = std::vector<Slot>(std::size_t{1} << kTableBits);
  std::vector<png_color> palette_;
};

// The picture's colours in the order they first appear, when there are at most 256 (a mesh has
// two or three, a filled surface about a palette's worth).
class ColourIndex {
 public:
  // False for more than 256 colours. The two halves of the picture are looked through at once,
  // each into colours of its own; the bottom's new ones then follow the top's, the order that
  // one look from the top would find. On a filled surface the look costs as much as compressing
  // a half.
  bool Collect(const ImageBuffer& image) {
    rowChanges_.assign(static_cast<std::size_t>(image.Height()), 0);
    struct Halves {
      const ImageBuffer* Image;
      ColourSet* Sets[2];
      int Rows[3];
      int* Changes;
      bool Fits[2];
    } halves{&image,
             {&colours_, &bottom_},
             {0, image.Height() / 2, image.Height()},
             rowChanges_.data(),
             {false, false}};
    RunChunks(
        2,
        [](void* context, std::size_t half) {
          auto* work = static_cast<Halves*>(context);
          work->Fits[half] = work->Sets[half]->AddRows(*work->Image, work->Rows[half],
                                                       work->Rows[half + 1], work->Changes);
        },
        &halves);
    if (!halves.Fits[0] || !halves.Fits[1]) return false;
    for (const png_color& colour : bottom_.Palette())
      if (!colours_.Add(ColourSet::KeyOf(colour))) return false;
    return true;
  }
  const std::vector<png_color>& Palette() const { return colours_.Palette(); }
  // The row that splits the picture into two parts of about equal work to index and compress:
  // a pixel that differs from the one before costs a look-up and a symbol, a run of the same
  // colour next to nothing.
  int MiddleOfWork(int width) const {
    const auto work = [&](int changes) { return std::int64_t{changes} * 8 + width; };
    std::int64_t total = 0;
    for (const int changes : rowChanges_)
      total += work(changes);
    std::int64_t sum = 0;
    int row = 0;
    while (row < static_cast<int>(rowChanges_.size()) && 2 * sum < total)
      sum += work(rowChanges_[row++]);
    return row;
  }
  void IndexRow(const ImageBuffer& image, int y, std::uint8_t* indices) const {
    colours_.IndexRow(image, y, indices);
  }

 private:
  ColourSet colours_;
  ColourSet bottom_;             // the bottom half's, in the order they appear there
  std::vector<int> rowChanges_;  // per row, the pixels that differ from the one before
};

// The fewest bits per pixel that hold `colours` palette entries.
int PaletteDepth(std::size_t colours) {
  return colours <= 2 ? 1 : colours <= 4 ? 2 : colours <= 16 ? 4 : 8;
}

// Run-length matching needs no more than the smallest window, but zlib shifts its whole hash
// table each time the window fills: with the smallest, every 250 bytes, which on a byte a pixel
// cost more than the compression itself. 8 KiB shifts it 32 times less often.
constexpr int kPaletteWindowBits = 13;
// For the few bytes of indices, a smaller hash and symbol buffer than the default spare some
// thirty fresh pages, each a fault, for a file about 1 % larger.
constexpr int kPaletteMemLevel = 5;

// Rows [first, end) of a byte-a-pixel palette picture as PNG's image data: each row its filter
// byte (none) and its indices, compressed as raw deflate as libpng would compress them, and
// flushed to a byte boundary so that the next part's data may follow; the last part ends the
// stream. Everything is allocated by the thread that makes it, before the work is shared: a
// thread of its own would take fresh pages, each a fault.
class RowCompressor {
 public:
  // Room for `before` bytes ahead of the data and `after` behind it.
  RowCompressor(const ImageBuffer& image, int first, int end, bool last, std::size_t before,
                std::size_t after)
      : image_(image),
        first_(first),
        end_(end),
        last_(last),
        before_(before),
        row_(static_cast<std::size_t>(image.Width()) + 1, 0) {
    ready_ = deflateInit2(&stream_, Z_BEST_SPEED, Z_DEFLATED, -kPaletteWindowBits, kPaletteMemLevel,
                          Z_RLE) == Z_OK;
    if (!ready_) return;
    // Left uninitialised: only the pages the data reaches are ever touched.
    capacity_ = before + deflateBound(&stream_, Length()) + 16 + after;
    bytes_.reset(new std::uint8_t[capacity_]);
  }
  ~RowCompressor() {
    if (ready_) deflateEnd(&stream_);
  }
  RowCompressor(const RowCompressor&) = delete;
  RowCompressor& operator=(const RowCompressor&) = delete;

  // Only reads what others share.
  void Run(const ColourIndex& colours) {
    if (!ready_) return;
    adler_ = adler32(0, nullptr, 0);
    stream_.next_out = bytes_.get() + before_;
    stream_.avail_out = static_cast<uInt>(capacity_ - before_);
    bool ok = true;
    for (int y = first_; y < end_ && ok; ++y) {
      colours.IndexRow(image_, y, row_.data() + 1);
      adler_ = adler32(adler_, row_.data(), static_cast<uInt>(row_.size()));
      stream_.next_in = row_.data();
      stream_.avail_in = static_cast<uInt>(row_.size());
      ok = deflate(&stream_, Z_NO_FLUSH) == Z_OK && stream_.avail_in == 0;
    }
    if (ok) {
      const int result = deflate(&stream_, last_ ? Z_FINISH : Z_SYNC_FLUSH);
      ok = last_ ? result == Z_STREAM_END : result == Z_OK && stream_.avail_out > 0;
    }
    written_ = ok;
  }

  bool Written() const { return written_; }
  // The bytes before the data, the data, and what follows it up to end.
  std::uint8_t* Bytes() { return bytes_.get(); }
  std::size_t End() const { return before_ + stream_.total_out; }
  uLong Adler() const { return adler_; }
  uLong Length() const { return static_cast<uLong>(end_ - first_) * row_.size(); }

 private:
  const ImageBuffer& image_;
  int first_, end_;
  bool last_;
  std::size_t before_;
  std::vector<std::uint8_t> row_;
  z_stream stream_{};
  bool ready_ = false;
  std::size_t capacity_ = 0;
  std::unique_ptr<std::uint8_t[]> bytes_;
  uLong adler_ = 0;
  bool written_ = false;
};

// The two halves of a byte-a-pixel palette picture's image data. libpng's errors longjmp past
// whatever the writing holds, so the halves belong to the caller of the function that set the
// jump, and are let go however the writing ended.
struct PaletteHalves {
  std::unique_ptr<RowCompressor> Top, Bottom;
};

// The image data of a byte-a-pixel palette picture as two IDAT chunks, its halves indexed and
// compressed at once into parts: they are most of the work of writing a filled surface. The
// file is the same whatever the cores.
bool WritePaletteImageData(png_structp png, const ImageBuffer& image, const ColourIndex& colours,
                           PaletteHalves& parts) {
  constexpr std::size_t kHeader = 2, kChecksum = 4;
  const int middle = colours.MiddleOfWork(image.Width());
  parts.Top = std::make_unique<RowCompressor>(image, 0, middle, false, kHeader, 0);
  parts.Bottom = std::make_unique<RowCompressor>(image, middle, image.Height(), true, 0, kChecksum);
  RowCompressor* const top = parts.Top.get();
  RowCompressor* const bottom = parts.Bottom.get();
  struct Halves {
    RowCompressor* Parts[2];
    const ColourIndex* Colours;
  } halves{{top, bottom}, &colours};
  RunChunks(
      2,
      [](void* context, std::size_t chunk) {
        auto* halves = static_cast<Halves*>(context);
        halves->Parts[chunk]->Run(*halves->Colours);
      },
      &halves);
  if (!top->Written() || !bottom->Written()) return false;
  // The zlib wrapper: the window's size and the fastest level ahead, with check bits that make
  // the two bytes a multiple of 31; the checksum of every row behind.
  const unsigned method = ((kPaletteWindowBits - 8) << 4) | Z_DEFLATED;
  top->Bytes()[0] = static_cast<std::uint8_t>(method);
  top->Bytes()[1] = static_cast<std::uint8_t>(31 - (method << 8) % 31);
  const uLong adler =
      adler32_combine(top->Adler(), bottom->Adler(), static_cast<z_off_t>(bottom->Length()));
  std::uint8_t* checksum = bottom->Bytes() + bottom->End();
  for (std::size_t k = 0; k < kChecksum; ++k)
    checksum[k] = static_cast<std::uint8_t>(adler >> (8 * (kChecksum - 1 - k)));
  const auto idat = reinterpret_cast<png_const_bytep>("IDAT");
  png_write_chunk(png, idat, top->Bytes(), top->End());
  png_write_chunk(png, idat, bottom->Bytes(), bottom->End() + kChecksum);
  return true;
}

// libpng reports its errors by longjmp back into this function, which therefore holds
// nothing that needs destroying; the caller owns the file and the buffers.
bool WritePngRows(FILE* file, const ImageBuffer& image, std::vector<std::uint8_t>& row,
                  ColourIndex& colours, PaletteHalves& halves) {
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
    // Run-length matching looks one byte back, so the smallest window does for a mesh's few
    // bytes of indices.
    png_set_compression_window_bits(png, 9);
    png_set_compression_mem_level(png, kPaletteMemLevel);
    png_write_info(png, info);
    if (PaletteDepth(palette.size()) == 8) {
      // The image data made here, and the end chunk after it.
      const bool written = WritePaletteImageData(png, image, colours, halves);
      if (written) png_write_chunk(png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
      png_destroy_write_struct(&png, &info);
      return written;
    }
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
  PaletteHalves halves;
  errno = 0;
  const bool written = WritePngRows(file, image, row, colours, halves);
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
