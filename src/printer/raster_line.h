// The raster commands of one output row, and PackBits compression.
//
// printRasterLine is the row printer: for output row `row` it sends the
// horizontal offset (when offsetX > 0), the compression mode, the halftoned
// and PackBits-packed dot row inside one data command, and the line command,
// each as one block. The picture sources send the vertical offset once per
// page before the first row.
#pragma once

#include <cstdint>

namespace kantero {

// Packs count bytes of source into PackBits packets at destination and
// returns the number of bytes written, at most count + 1 + count / 127.
// Three or more equal bytes in a row become repeat packets (header 1 - R,
// at most 127 copies each; a last piece of one copy is written 00 b); all
// other bytes go out in literal packets of at most 127 bytes, cut by count.
// Runs are taken whole and the search for the next starts behind them.
int16_t packRow(const uint8_t* source, int16_t count, uint8_t* destination);

// Halftones state.levelLine for output row `row` (rows 0, 1, 2, ... in
// order) and sends it as one raster line. Needs printWidth <= 2500.
void printRasterLine(int16_t row);

// Sends the vertical offset command 1B 5F 59 lo hi for `rows` dot rows.
void sendVerticalOffset(int16_t rows);

// Sends the line command 1B 5F 43, which ends one dot row.
void sendLineCommand();

}  // namespace kantero
