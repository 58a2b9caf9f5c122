// SPDX-License-Identifier: Apache-2.0
#include "halftone/ordered_dither.h"

#include <cstring>

namespace kantero {
namespace {

constexpr uint64_t kHighBits = 0x8080808080808080ull;

// Eight levels (0..64), one per byte, the first in the lowest byte.
inline uint64_t loadLevels(const uint8_t* levels) {
  uint64_t v;
  std::memcpy(&v, levels, sizeof v);
  return v;
}

// Gathers the top bit of each byte into one byte, the lowest byte's bit
// first (as bit 7): the first dot of a group is the leftmost.
inline uint8_t gatherHighBits(uint64_t v) {
  return static_cast<uint8_t>((((v & kHighBits) >> 7) * 0x8040201008040201ull) >> 56);
}

}  // namespace

OrderedDither::OrderedDither(const DitherMatrix& matrix) {
  for (int r = 0; r < 8; ++r) {
    uint64_t thresholds = 0;
    for (int c = 0; c < 8; ++c) {
      thresholds |= static_cast<uint64_t>(matrix[8 * r + c] | 0x80) << (8 * c);
    }
    thresholdRows_[r] = thresholds;
  }
}

// Eight dots per step. With every threshold in 0..63 and every level in
// 0..64, (t + 128) - L lies in 64..191 for each byte, so the bytes subtract
// without borrowing from each other, and the top bit of a byte is set
// exactly when t >= L.
void OrderedDither::halftoneRow(int row, const uint8_t* __restrict levels, int width,
                                uint8_t* __restrict dots) {
  const uint64_t thresholds = thresholdRows_[row & 7];
  const int bytes = (width + 7) / 8;
  for (int i = 0; i < bytes; ++i) dots[i] = gatherHighBits(thresholds - loadLevels(levels + 8 * i));
  if ((width & 7) != 0) dots[bytes - 1] &= static_cast<uint8_t>(0xFF00 >> (width & 7));
}

}  // namespace kantero
