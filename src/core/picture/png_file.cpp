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

// libpng reports its errors by longjmp back into this function, which therefore holds
// nothing that needs destroying; the caller owns the file and the row.
bool WritePngRows(FILE* file, const ImageBuffer& image, std::uint8_t* row) {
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
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.Width()),
               static_cast<png_uint_32>(image.Height()), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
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
    png_write_row(png, row);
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
  errno = 0;
  const bool written = WritePngRows(file, image, row.data());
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
