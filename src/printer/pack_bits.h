// SPDX-License-Identifier: Apache-2.0
// PackBits compression of one row of dots, as the printer's compression mode
// takes it.
#pragma once

#include <cstdint>

namespace kantero {

// Packs count bytes of source into PackBits packets at destination and
// returns the number of bytes written, at most count + 1 + count / 127.
// Three or more equal bytes in a row become repeat packets (header 1 - R,
// at most 127 copies each; a last piece of one copy is written 00 b); all
// other bytes go out in literal packets of at most 127 bytes, cut by count.
// Runs are taken whole and the search for the next starts behind them.
int packRow(const uint8_t* source, int count, uint8_t* destination);

}  // namespace kantero
