// SPDX-License-Identifier: Apache-2.0
// The 8 x 8 threshold matrices of ordered dithering: the three built-in ones
// and the user's own, read from a text file.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "halftone/halftone_method.h"

namespace kantero {

// Row-major: the threshold of matrix row r and column c is entry 8r + c.
// Every threshold lies in 0..63.
using DitherMatrix = std::array<int16_t, 64>;

// Each holds 0..63 once.
extern const DitherMatrix kKnuthMatrix;
extern const DitherMatrix kSpiralMatrix;
extern const DitherMatrix kBayerMatrix;

// The built-in matrix of an ordered method: Spiral for kSpiral, Bayer for
// kBayer, 32 in every entry for kThreshold, Knuth for any other.
const DitherMatrix& builtInMatrix(HalftoneMethod method);

// Reads the user's matrix from a text file of 64 numbers 0..63 (DOS text:
// numbers separated by blanks or line ends, a Ctrl-Z ends the file; what
// follows the 64th number is not read). Throws Failure with
// "ディザーファイルをオープンできません。" when the file cannot be opened or is a
// folder, and "ディザーファイルが正しく有りません。" when a number is missing, is
// not a number or lies outside 0..63; both with kExitUnusableFile.
DitherMatrix readDitherFile(const std::string& path);

}  // namespace kantero
