#include "output_file.h"

#include <cerrno>
#include <cstring>

namespace graph3d {

// The error a failed fclose or write left, or a plain input/output error.
bool CloseFile(FILE* file, bool written, std::string& why) {
  const int errorNumber = errno;
  if (std::fclose(file) != 0 && written) {
    why = std::strerror(errno);
    return false;
  }
  if (!written) why = std::strerror(errorNumber != 0 ? errorNumber : EIO);
  return written;
}

FILE* OpenForWriting(const std::string& path, std::string& why) {
  errno = 0;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) why = std::strerror(errno);
  return file;
}

}  // namespace graph3d
