#include "halftone/dither.h"

#include <cstring>

#include "common/state.h"

namespace kantero {

// Knuth's dot-diffusion class matrix, used as a plain threshold matrix.
constexpr DitherMatrix kKnuthMatrix = {
    34, 48, 40, 32, 29, 15, 23, 31,  //
    42, 58, 56, 53, 21, 5,  7,  10,  //
    50, 62, 61, 45, 13, 1,  2,  18,  //
    38, 46, 54, 37, 25, 17, 9,  26,  //
    28, 14, 22, 30, 35, 49, 41, 33,  //
    20, 4,  6,  11, 43, 59, 57, 52,  //
    12, 0,  3,  19, 51, 63, 60, 44,  //
    24, 16, 8,  27, 39, 47, 55, 36,
};

// Four 4 x 4 clockwise spirals, quarters offset by 0, 2, 3 and 1.
constexpr DitherMatrix kSpiralMatrix = {
    24, 28, 32, 36, 26, 30, 34, 38,  //
    20, 0,  4,  40, 22, 2,  6,  42,  //
    16, 12, 8,  44, 18, 14, 10, 46,  //
    60, 56, 52, 48, 62, 58, 54, 50,  //
    27, 31, 35, 39, 25, 29, 33, 37,  //
    23, 3,  7,  43, 21, 1,  5,  41,  //
    19, 15, 11, 47, 17, 13, 9,  45,  //
    63, 59, 55, 51, 61, 57, 53, 49,
};

// The recursive 8 x 8 Bayer index matrix.
constexpr DitherMatrix kBayerMatrix = {
    0,  32, 8,  40, 2,  34, 10, 42,  //
    48, 16, 56, 24, 50, 18, 58, 26,  //
    12, 44, 4,  36, 14, 46, 6,  38,  //
    60, 28, 52, 20, 62, 30, 54, 22,  //
    3,  35, 11, 43, 1,  33, 9,  41,  //
    51, 19, 59, 27, 49, 17, 57, 25,  //
    15, 47, 7,  39, 13, 45, 5,  37,  //
    63, 31, 55, 23, 61, 29, 53, 21,
};

DitherMatrix ditherMatrix = kKnuthMatrix;

void useDitherMatrix(const DitherMatrix& matrix) { ditherMatrix = matrix; }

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

// Ordered dithering, eight dots per step. With every threshold in 0..63 and
// every level in 0..64, (t + 128) - L lies in 64..191 for each byte, so the
// bytes subtract without borrowing from each other, and the top bit of a
// byte is set exactly when t >= L. The active matrix only ever holds 0..63:
// the built-in ones do, and the dither file loader refuses anything else.
void ditherOrdered(int16_t row, int width) {
  const int16_t* matrixRow = ditherMatrix.data() + 8 * (row & 7);
  uint64_t thresholds = 0;
  for (int c = 0; c < 8; ++c) {
    thresholds |= static_cast<uint64_t>(matrixRow[c] | 0x80) << (8 * c);
  }
  const uint8_t* levels = state.levelLine;
  uint8_t* dots = state.dotRow;
  int bytes = (width + 7) / 8;
  for (int i = 0; i < bytes; ++i) {
    dots[i] = gatherHighBits(thresholds - loadLevels(levels + 8 * i));
  }
  if ((width & 7) != 0) dots[bytes - 1] &= static_cast<uint8_t>(0xFF00 >> (width & 7));
}

// The largest error entry c that still inks a dot of level L: with
// k = 32 - L, the dot is inked when trunc(c / 16) <= k, that is when
// c <= 16k + 15 for k >= 0 and when c <= 16k for k < 0 (division toward
// zero rounds negative quotients up).
constexpr int inkLimit(int level) {
  return 32 - level >= 0 ? 16 * (32 - level) + 15 : 16 * (32 - level);
}

struct InkLimits {
  int16_t of[65];
  constexpr InkLimits() : of() {
    for (int level = 0; level <= 64; ++level) of[level] = static_cast<int16_t>(inkLimit(level));
  }
};
constexpr InkLimits kInkLimits;

// Error diffusion. Entry k of an error row belongs to column k - 1. The
// share pushed right is carried in a register; the row below is written
// entry by entry once its three shares are known, which equals clearing it
// and adding the shares one by one (entries behind printWidth + 1 are never
// written and stay 0).
//
// The tables hold 16-bit values, and the sums fit them with room to spare:
// every error e lies in -32..32 (an entry is a sum of errors weighted 16 in
// all, so its sixteenth lies in -32..32, v in -32..96, and e = v or v - 64
// is again in -32..32), so no entry leaves -512..512 and int arithmetic
// gives the same values as 16-bit arithmetic.
//
// The row is one long chain of dependent steps: each dot needs the error
// carried from the dot before. To keep that chain short, the decision is
// taken from the carried entry c directly (c against the ink limit of the
// level), and the share carried on, current + 7 e with e = L + c/16 - 64 w,
// is formed as (current + 7 L - 64 * 7 w) + 7 (c / 16), whose first part
// does not wait for c.
void diffuseErrors(int16_t row, int width) {
  int16_t* current = state.errorRows[(row & 1) ? 0 : 1];
  int16_t* next = state.errorRows[(row & 1) ? 1 : 0];
  const uint8_t* levels = state.levelLine;
  uint8_t* dots = state.dotRow;

  int carry = current[1];  // error entry of column 0
  int e1 = 0, e2 = 0;      // errors of the two columns to the left

  // One column: returns 1 when its dot is inked.
  auto column = [&](int x) -> unsigned {
    const int level = levels[x];
    const int base = current[x + 2] + 7 * level;
    const int quotient = carry / 16;  // truncates toward zero, as the tables want
    // All ones when the dot stays white, 0 when it is inked; arithmetic
    // rather than a branch, since dots and gaps alternate unpredictably.
    const int white = (kInkLimits.of[level] - carry) >> 31;
    const int e = level + quotient - (white & 64);
    carry = base - (white & (7 * 64)) + 7 * quotient;
    next[x] = static_cast<int16_t>(3 * e + 5 * e1 + e2);
    e2 = e1;
    e1 = e;
    return static_cast<unsigned>(white + 1);
  };

  int x = 0;
  for (; x + 8 <= width; x += 8) {
    unsigned bits = 0;
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) bits = (bits << 1) | column(x + k);
    dots[x >> 3] = static_cast<uint8_t>(bits);
  }
  if (x < width) {
    unsigned bits = 0;
    int k = 0;
    for (; x + k < width; ++k) bits = (bits << 1) | column(x + k);
    dots[x >> 3] = static_cast<uint8_t>(bits << (8 - k));
    x += k;
  }
  next[x] = static_cast<int16_t>(5 * e1 + e2);
  next[x + 1] = static_cast<int16_t>(e1);
}

}  // namespace

void halftoneRow(int16_t row) {
  int width = state.run.printWidth;
  if (width <= 0) return;
  if (state.run.ditherPattern == 4) {
    diffuseErrors(row, width);
  } else {
    ditherOrdered(row, width);
  }
}

}  // namespace kantero
