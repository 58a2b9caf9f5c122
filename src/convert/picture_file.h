// Opening a picture file for a reader that reads it itself (PNG, WebP, HEIF).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace kantero::convert {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using PictureFile = std::unique_ptr<std::FILE, FileCloser>;

// Opens path for reading. Throws ConvertError, with the reason, when it
// cannot be opened or is a folder, so that a reader never takes a folder's
// failing reads for a damaged picture.
PictureFile openPictureFile(const char* path);

// The rest of the file's bytes, from where it stands. Throws ConvertError
// when a read fails.
std::vector<uint8_t> readRest(std::FILE* file);

}  // namespace kantero::convert
