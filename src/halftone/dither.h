// Halftoning: one output row of levels (state.levelLine) becomes one row of
// printer dots (state.dotRow).
//
// Two methods, chosen by ditherPattern: ordered dithering against the active
// 8 x 8 threshold matrix (0 external, 1 Knuth, 2 Spiral, 3 Bayer; they differ
// only in what ditherMatrix holds), and error diffusion with the
// Floyd-Steinberg weights 7, 3, 5, 1 (4), left to right on every row.
#pragma once

#include <cstdint>

#include "common/state.h"

namespace kantero {

// The built-in matrices, row-major; each holds 0..63 once.
extern const DitherMatrix kKnuthMatrix;
extern const DitherMatrix kSpiralMatrix;
extern const DitherMatrix kBayerMatrix;

// Copies one built-in matrix over the active ditherMatrix.
void useDitherMatrix(const DitherMatrix& matrix);

// Halftones state.levelLine[0 .. printWidth-1] into state.dotRow, dot x
// being bit 0x80 >> (x % 8) of byte x / 8, a set bit an ink dot.
//
// Ordered dithering sets the dot when the threshold of matrix row row % 8,
// column x % 8 is at least the level. Error diffusion sets it when the level
// plus the error carried to it (a sixteenth of the error entry, truncated
// toward zero) is at most 32, and passes the difference on: 7 to the right,
// 3, 5 and 1 to the row below. The error rows swap by the parity of row, so
// rows must come as 0, 1, 2, ... one call each; errors carry between calls
// and start from the zero state of a cleared state area.
//
// Needs printWidth <= 2500 (the page layout guarantees it). Bytes of the dot
// row behind the last dot are left 0.
void halftoneRow(int16_t row);

}  // namespace kantero
