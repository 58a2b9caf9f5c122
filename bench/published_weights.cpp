// SPDX-License-Identifier: Apache-2.0
#include "published_weights.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "halftone/table_file.h"

namespace kantero::bench {

WeightTable readPublishedWeights(const std::string& path) {
  std::vector<std::string> lines;
  if (!readTableRows(path, lines)) throw std::runtime_error("cannot read " + path);
  PhotoWeights rows[128];
  int count = 0;
  for (const std::string& line : lines) {
    std::istringstream fields(line);
    int level, ostroRight, ostroDownLeft, ostroDown, ostroSum;
    double right, downLeft, down, strength;
    if (!(fields >> level >> ostroRight >> ostroDownLeft >> ostroDown >> ostroSum >> right >>
          downLeft >> down >> strength) ||
        level != count || count >= 128) {
      throw std::runtime_error(path + " does not hold the 128 rows of the table, in order");
    }
    // The published raise is draw * strength % for thresholds of 0..255; at
    // half strength and in darkness units, draw * strength / 200 * one / 255.
    const int percent = static_cast<int>(strength + 0.5);
    rows[count++] = {
        static_cast<uint16_t>(right * kWeightOne + 0.5),
        static_cast<uint16_t>(downLeft * kWeightOne + 0.5),
        static_cast<uint16_t>((percent * kPhotoOne * 256 + 200 * 255 / 2) / (200 * 255))};
  }
  if (count != 128) throw std::runtime_error(path + " does not hold the 128 rows of the table");
  WeightTable table;
  for (int r = 0; r < 256; ++r) table[static_cast<size_t>(r)] = rows[std::min(r, 255 - r)];
  return table;
}

}  // namespace kantero::bench
