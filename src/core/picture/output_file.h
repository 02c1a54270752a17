// Opening and closing the files pictures are written to, with the system's reason on failure.
#pragma once

#include <cstdio>
#include <string>

namespace graph3d {

// Opens the file by its name as given, with no shell and no search; null: why says why.
FILE* OpenForWriting(const std::string& path, std::string& why);

// Closes the file; false when it was not written (why: the error the writing left, or a plain
// input/output error) or the close failed.
bool CloseFile(FILE* file, bool written, std::string& why);

}  // namespace graph3d
