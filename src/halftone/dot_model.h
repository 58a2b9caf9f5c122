// SPDX-License-Identifier: Apache-2.0
// The printed dot as paper shows it: every inked dot is a disc centred on
// its cell of the dot grid, some multiple of the dot pitch across, so that
// it overlaps the cells around it (dot gain). The darkness of a cell is the
// share of its area that the discs of its own dot and of its eight
// neighbours cover together; no disc of 2 pitches or less reaches further.
//
// A 3 x 3 neighbourhood is a pattern of nine bits: the dot at row offset dy
// and column offset dx (each -1, 0 or 1) is bit 3 * (dy + 1) + (dx + 1), so
// the cell itself is bit 4 (0x010). The coverage of a cell depends only on
// that pattern, and is the same for a pattern and its mirror image.
#pragma once

#include <cstdint>

namespace kantero {

// The disc diameters a user can choose for the printer's dot, in dot
// pitches. 1.41 (the square root of 2) is the smallest disc that covers its
// whole cell, the usual dot of a dot printer.
enum class DotSize : int8_t {
  kDiameter120 = 0,  // 1.2 pitches: an inked cell's corners stay white
  kDiameter141 = 1,  // the square root of 2 pitches
  kDiameter160 = 2,  // 1.6 pitches
  kDiameter200 = 3,  // 2 pitches: a disc reaches the middle of its neighbours
};
constexpr int kDotSizeCount = 4;
constexpr DotSize kDefaultDotSize = DotSize::kDiameter141;

// The diameter of `size` in dot pitches (1.2, 1.4142..., 1.6 or 2).
double dotDiameter(DotSize size);

// How the diameter is written on the calibration page and in the options:
// "1.2", "1.41", "1.6", "2.0".
const char* dotSizeName(DotSize size);

// The size of that name, exactly as dotSizeName writes it; false (and
// *size as it was) for any other text.
bool dotSizeOfName(const char* name, DotSize* size);

// Coverage is counted in units of 1/kFullCoverage of a cell.
constexpr int kFullCoverage = 1 << 15;

// The coverage of a cell for each of the 512 neighbourhood patterns, each
// 0..kFullCoverage.
struct DotCoverage {
  uint16_t ofPattern[512];
};

// The coverage of one cell of the unit grid under the discs of diameter
// `diameter` (at most 2) centred on the inked cells of `pattern`, measured
// by integrating the union of the discs over 4096 strips of the cell: the
// error stays below 1e-5 of a cell.
double measureCoverage(double diameter, unsigned pattern);

// measureCoverage for all 512 patterns, rounded to units of kFullCoverage.
DotCoverage measureDotCoverage(double diameter);

// The coverage table of `size` that the photo halftoner was made for, as
// the build measured it.
const DotCoverage& dotCoverage(DotSize size);

// The printed darkness of one row of dots: covered[x] (0..kFullCoverage)
// for each of the `width` cells of `row`, under the dots of the rows
// `above` and `below` as well. Rows are packed as a halftoner gives them
// (dot x is bit 0x80 >> (x % 8) of byte x / 8); nullptr stands for a row of
// no dots (outside the page). Dots behind `width` count as none.
void printedRow(const DotCoverage& coverage, const uint8_t* above, const uint8_t* row,
                const uint8_t* below, int width, uint16_t* covered);

}  // namespace kantero
