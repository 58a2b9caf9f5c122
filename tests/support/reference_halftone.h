// SPDX-License-Identifier: Apache-2.0
// The halftoning rules and PackBits written out plainly, independently of
// kantero's fast code: the tests build expected dot rows and packed rows from
// them, and check the fast paths against them on many random rows. The
// built-in matrices they dither with are the typed copies of
// support/known_tables.h.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/bytes.h"
#include "support/known_tables.h"

namespace kantero::testing {

// Turns rows of levels into rows of dots, row after row from row 0, by method
// 0..3 (ordered dithering with the given matrix) or 4 (error diffusion).
class ReferenceHalftoner {
 public:
  ReferenceHalftoner(int method, const Matrix& matrix) : method_(method), matrix_(matrix) {}

  // (levels.size() + 7) / 8 bytes, leftmost dot in the top bit.
  Bytes next(const Bytes& levels) {
    const int width = static_cast<int>(levels.size());
    Bytes dots((width + 7) / 8, 0);
    const int row = row_++;
    if (method_ != 4) {
      for (int x = 0; x < width; ++x) {
        if (matrix_[8 * (row % 8) + x % 8] >= levels[x]) dots[x / 8] |= 0x80 >> (x % 8);
      }
      return dots;
    }
    std::vector<int16_t>& current = row % 2 == 1 ? a_ : b_;
    std::vector<int16_t>& below = row % 2 == 1 ? b_ : a_;
    current.resize(2502);
    below.assign(2502, 0);
    for (int x = 0; x < width; ++x) {
      int v = levels[x] + current[x + 1] / 16;
      int e;
      if (v <= 32) {
        dots[x / 8] |= 0x80 >> (x % 8);
        e = v;
      } else {
        e = v - 64;
      }
      current[x + 2] = static_cast<int16_t>(current[x + 2] + 7 * e);
      below[x] = static_cast<int16_t>(below[x] + 3 * e);
      below[x + 1] = static_cast<int16_t>(below[x + 1] + 5 * e);
      below[x + 2] = static_cast<int16_t>(below[x + 2] + e);
    }
    return dots;
  }

 private:
  int method_;
  Matrix matrix_;
  int row_ = 0;
  std::vector<int16_t> a_ = std::vector<int16_t>(2502, 0), b_ = std::vector<int16_t>(2502, 0);
};

// PackBits as the printer takes it: runs of three or more equal bytes become
// repeat packets, everything else literal packets of up to 127 bytes.
inline std::string packBits(const Bytes& row) {
  std::string out;
  const size_t count = row.size();
  size_t pos = 0;
  while (pos < count) {
    size_t i = pos;
    while (i + 2 < count && !(row[i] == row[i + 1] && row[i] == row[i + 2])) ++i;
    if (i + 2 >= count) i = count;
    while (i > pos) {
      size_t r = std::min<size_t>(i - pos, 127);
      out += static_cast<char>(r - 1);
      out.append(row.begin() + pos, row.begin() + pos + r);
      pos += r;
    }
    if (i < count) {
      uint8_t b = row[i];
      size_t run = 3;
      while (i + run < count && row[i + run] == b) ++run;
      pos = i + run;
      while (run > 127) {
        out += static_cast<char>(0x82);
        out += static_cast<char>(b);
        run -= 127;
      }
      out += static_cast<char>((1 - static_cast<int>(run)) & 0xFF);
      out += static_cast<char>(b);
    }
  }
  return out;
}

}  // namespace kantero::testing
