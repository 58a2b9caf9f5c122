// SPDX-License-Identifier: Apache-2.0
// Maps bytes through a 256-entry table, many at a time.
//
// The picture sources turn each sampled pixel byte into its level with one
// table lookup. Done byte by byte that lookup is most of the time a page
// from a KNP picture costs; processors with AVX-512 VBMI look up 64 bytes
// in four instructions, so mapBytes uses them when the processor has them
// and a plain loop otherwise. The result is the same either way.
#pragma once

#include <cstdint>

namespace kantero {

// out[i] = table[in[i]] for 0 <= i < count. in and out may be the same
// array (mapping in place) but must not otherwise overlap. Reads and writes
// nothing outside in[0 .. count-1] and out[0 .. count-1]; count may be 0.
void mapBytes(const uint8_t (&table)[256], const uint8_t* in, uint8_t* out, int count);

// The level of every byte of an 8-bit grey row, for mapBytes: the level of
// that grey value, or, in a row where 255 is full ink (CUPS's K, PWG's
// black_8), the level of its opposite 255 - b.
inline void levelsOfGreyBytes(const uint8_t (&levelOfGrey)[256], bool inkAt255,
                              uint8_t (&levelOfByte)[256]) {
  for (int b = 0; b < 256; ++b) levelOfByte[b] = levelOfGrey[inkAt255 ? 255 - b : b];
}

}  // namespace kantero
