// Reading a whole picture file into memory, for the readers of small
// formats that need random access to every byte (MAG, PI).
#pragma once

#include <cstdint>
#include <vector>

namespace kantero::convert {

// The bytes of the file at path. Throws ConvertError, saying why, when the
// file cannot be opened or read.
std::vector<uint8_t> readWholeFile(const char* path);

}  // namespace kantero::convert
