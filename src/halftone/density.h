// SPDX-License-Identifier: Apache-2.0
// Density: how a grey value (0 black .. 255 white) becomes a level (0 full
// ink .. 64 no ink) through a density curve.
//
// There are twenty built-in curves, ten per set: set A for the ordered
// methods with the user's, Knuth's or the Spiral matrix, set B for the
// Bayer matrix and error diffusion, since those two print darker. -g1 is the
// darkest curve of its set, -g10 the lightest. Or the user gives 256
// corrected grey values in a text file (-g0).
#pragma once

#include <cstdint>
#include <string>

#include "halftone/halftone_method.h"

namespace kantero {

// A built-in curve: the corrected grey value at input grey 0, 51, 102, 153,
// 204 and 255.
struct DensityCurve {
  int16_t knots[6];
};

// Set A (curves 1..10 at index 0..9), then set B.
extern const DensityCurve kDensityCurves[2][10];

// The density curves of the printing front ends (the CUPS driver's Density
// option, 1..10 at index 0..9), one set for every halftoning method. Each
// keeps black at 0 and white at 255 and bends the greys between as the
// power law 255 (g / 255)^gamma sampled at the knots: Density 3 is the
// identity, which inks each grey in the share of its own darkness (a grey
// of 50 % darkness inks half the dots); 1 and 2 are darker (gamma 1.40 and
// 1.18: the middle grey inks 62 % and 56 % of the dots), 4 to 10 lighter
// (gamma 0.86 down to 0.34: 45 % down to 21 %). So black prints solid at
// every Density, with every method. The command line's curves above stay
// as they are.
extern const DensityCurve kDriverDensityCurves[10];
// The Density a printing front end uses when none is asked for.
constexpr int kDefaultDriverDensity = 3;

// The level of every grey value, each 0..64 (0..255 for the photo
// halftone, photo_tables.h).
struct LevelTable {
  uint8_t levelOfGrey[256];
};

// The levels of built-in curve `curve` (1..10) of the set that `method`
// uses: the curve is interpolated between its knots, truncating, then the
// corrected grey c becomes the level c * 65 / 256, truncating again; grey
// 255 is always level 64. For kPhoto, whose levels are printed greys
// 0..255, the levels of photoLevelTable(curve) (photo_tables.h).
LevelTable levelTableForCurve(int curve, HalftoneMethod method);

// The levels of the printing front ends' Density `density` (1..10),
// interpolated as levelTableForCurve does.
LevelTable levelTableForDriverDensity(int density);

// The levels a printing front end gives `method` at its Density `density`
// (1..10): photoLevelTable(density) for kPhoto, whose levels are printed
// greys 0..255, levelTableForDriverDensity(density) for every other method.
LevelTable levelTableForDriver(int density, HalftoneMethod method);

// The levels of 256 corrected grey values (each 0..255): value * 65 / 256.
LevelTable levelTableOfDensities(const int16_t (&correctedGrey)[256]);

// Reads the user's density file, a text file of 256 corrected grey values
// 0..255 (DOS text, like the dither file; what follows the 256th number is
// not read), and gives its levels. Throws Failure with
// "ガンマーファイルをオープンできません。" when the file cannot be opened or is a
// folder, and "ガンマーファイルが正しく有りません。" when a number is missing, is
// not a number or lies outside 0..255; both with kExitUnusableFile.
LevelTable readDensityFile(const std::string& path);

}  // namespace kantero
