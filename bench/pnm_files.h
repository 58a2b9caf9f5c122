// SPDX-License-Identifier: Apache-2.0
// The picture files bench/quality trades with the other halftoning
// programs: grey pictures as binary PGM (P5, 8 bits) and dot pictures as
// binary PBM (P4: 1 is black, eight dots a byte, the first dot in the top
// bit, each row whole bytes), which is also how a halftoner packs its rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kantero::bench {

struct GreyPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> grey;  // row after row, 0 black .. 255 white
  uint8_t at(int x, int y) const { return grey[static_cast<size_t>(y) * width + x]; }
};

struct DotPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> rows;  // (width + 7) / 8 bytes a row
  int rowBytes() const { return (width + 7) / 8; }
  const uint8_t* row(int y) const { return rows.data() + static_cast<size_t>(y) * rowBytes(); }
  uint8_t* row(int y) { return rows.data() + static_cast<size_t>(y) * rowBytes(); }
  bool inked(int x, int y) const { return (row(y)[x >> 3] >> (7 - (x & 7))) & 1; }
};

// Throw std::runtime_error naming the file and what is wrong.
void writePgm(const std::string& path, const GreyPicture& picture);
DotPicture readPbm(const std::string& path);

}  // namespace kantero::bench
