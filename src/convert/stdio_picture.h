// SPDX-License-Identifier: Apache-2.0
// Opening a picture file as a stdio stream, for the readers whose library
// reads it through one (PNG, WebP, HEIF).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace kantero::convert {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using StdioPicture = std::unique_ptr<std::FILE, FileCloser>;

// Opens path for reading. Throws ConvertError "cannot open the file: ..."
// (with the system's reason) when it cannot be opened, and "not a regular
// file" for a folder, a device or a pipe, as picture_file.h does, so that a
// reader never takes a folder's failing reads for a damaged picture.
StdioPicture openStdioPicture(const char* path);

// The rest of the file's bytes, from where it stands. Throws ConvertError
// when a read fails.
std::vector<uint8_t> readRest(std::FILE* file);

}  // namespace kantero::convert
