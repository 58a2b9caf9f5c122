// Grey conversion and the density correction.
//
// toGrey turns one pixel into a grey value 0..255 by the formula colourSpace
// names. The LevelTable maps a grey value to a level 0..64 (0 full ink, 64 no
// ink) through the chosen density curve: one of twenty built-in curves (set A
// for the ordered matrices 0..2, set B for Bayer and error diffusion), or the
// user's own 256 values for -g0.
#pragma once

#include <cstdint>

#include "common/grey_formula.h"
#include "common/state.h"

namespace kantero {

// A built-in curve: the corrected grey value at input grey 0, 51, 102, 153,
// 204 and 255.
struct DensityCurve {
  int16_t knots[6];
};

// Set A (curves 1..10 at index 0..9), then set B.
extern const DensityCurve kDensityCurves[2][10];

inline uint8_t toGrey(uint8_t r, uint8_t g, uint8_t b) {
  return greyOf(state.run.colourSpace, r, g, b);
}

// Fills state.levelTable from densityTable and ditherPattern. For -g0 it
// scales the 256 raw values already loaded into the table in place (v * 65 /
// 256), so it must run exactly once after the density file was loaded.
// Otherwise it interpolates the chosen curve between its knots, truncating,
// then maps the corrected grey to a level, truncating again; entry 255 is 64.
void buildLevelTable();

}  // namespace kantero
