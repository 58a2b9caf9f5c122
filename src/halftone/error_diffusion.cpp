#include "halftone/error_diffusion.h"

namespace kantero {
namespace {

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

}  // namespace

// The share pushed right is carried in a register; the row below is
// written entry by entry once its three shares are known, which equals
// clearing it and adding the shares one by one (entries behind width + 1
// are never written and stay 0).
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
void ErrorDiffusion::halftoneRow(int row, const uint8_t* __restrict levels, int width,
                                 uint8_t* __restrict dots) {
  int16_t* current = errorRows_[(row & 1) ? 0 : 1];
  int16_t* next = errorRows_[(row & 1) ? 1 : 0];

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

}  // namespace kantero
