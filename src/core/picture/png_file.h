// Keeping a picture in a file: the image as PNG (libpng), and any text as it stands.
#pragma once

#include <cstdint>
#include <string>

#include "image_buffer.h"

namespace graph3d {

// The file is opened by its name as given, with no shell and no search. False: why says the
// system's reason.
bool WritePng(const ImageBuffer& image, const std::string& path, std::string& why);
// A PNG file's bytes for rows of red, green, blue and alpha bytes, four a pixel, no padding;
// empty if libpng fails.
std::string RgbaPngBytes(int width, int height, const std::uint8_t* rgba);
bool WriteTextFile(const std::string& text, const std::string& path, std::string& why);

}  // namespace graph3d
