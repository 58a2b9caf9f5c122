// SPDX-License-Identifier: Apache-2.0
// The arithmetic of error diffusion along one row, shared by the halftoner
// of one thread (error_diffusion.h) and the one of several
// (wavefront_error_diffusion.h), so that both give the same dots.
//
// A row reads the error row it was given (entry k belongs to column k - 1,
// so entries 0 and width + 1 lie beside the row) and writes the one below,
// entry by entry from left to right: entry x is final once column x has
// been halftoned, and entries width and width + 1 once the row ends. A row
// can be halftoned in pieces of whole bytes of dots, the state carried from
// piece to piece in a DiffusionCursor.
#pragma once

#include <cstdint>

namespace kantero::diffusion {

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
inline constexpr InkLimits kInkLimits;

// What a row carries from one column to the next.
struct DiffusionCursor {
  int carry = 0;  // the error entry of the next column, with the share pushed right to it
  int e1 = 0;     // the error of the column to the left
  int e2 = 0;     // the error of the column two to the left
};

// The cursor at the start of a row whose error row is `current`.
inline DiffusionCursor startRow(const int16_t* current) { return {current[1], 0, 0}; }

// Halftones columns from .. to - 1 of a row: from is a multiple of 8, and
// to is one too or the row's width. Writes dots[from / 8 ..] (the bits of a
// last partial byte behind `to` as 0) and next[from .. to - 1]; reads
// current[from + 2 .. to + 1].
//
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
inline void diffuseColumns(const int16_t* __restrict current, int16_t* __restrict next,
                           const uint8_t* __restrict levels, uint8_t* __restrict dots, int from,
                           int to, DiffusionCursor& cursor) {
  int carry = cursor.carry;
  int e1 = cursor.e1, e2 = cursor.e2;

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

  int x = from;
  for (; x + 8 <= to; x += 8) {
    unsigned bits = 0;
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) bits = (bits << 1) | column(x + k);
    dots[x >> 3] = static_cast<uint8_t>(bits);
  }
  if (x < to) {
    unsigned bits = 0;
    int k = 0;
    for (; x + k < to; ++k) bits = (bits << 1) | column(x + k);
    dots[x >> 3] = static_cast<uint8_t>(bits << (8 - k));
  }
  cursor.carry = carry;
  cursor.e1 = e1;
  cursor.e2 = e2;
}

// Ends a row of `width` columns: writes next[width] and next[width + 1].
inline void finishRow(int16_t* next, int width, const DiffusionCursor& cursor) {
  next[width] = static_cast<int16_t>(5 * cursor.e1 + cursor.e2);
  next[width + 1] = static_cast<int16_t>(cursor.e1);
}

}  // namespace kantero::diffusion
