// SPDX-License-Identifier: Apache-2.0
#include "convert/stdio_picture.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "convert/raster.h"

namespace kantero::convert {

StdioPicture openStdioPicture(const char* path) {
  StdioPicture file(std::fopen(path, "rb"));
  if (file == nullptr) {
    throw ConvertError(std::string("cannot open the file: ") + std::strerror(errno));
  }
  struct stat st {};
  if (fstat(fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode)) {
    throw ConvertError("not a regular file");
  }
  return file;
}

std::vector<uint8_t> readRest(std::FILE* file) {
  std::vector<uint8_t> bytes;
  struct stat st {};
  if (fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    bytes.reserve(static_cast<size_t>(st.st_size));
  }
  uint8_t chunk[1 << 16];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  if (std::ferror(file)) {
    throw ConvertError(std::string("cannot read the file: ") + std::strerror(errno));
  }
  return bytes;
}

}  // namespace kantero::convert
