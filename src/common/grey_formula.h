// SPDX-License-Identifier: Apache-2.0
// The two colour-to-grey formulas, in 16-bit integer arithmetic.
//
// Grey 0 is black and 255 white. NTSC weighs the three components 3, 6 and 1
// and rounds; HSV takes their mean, rounding a remainder of 2 up. Both give 0
// for (0, 0, 0) and 255 for (255, 255, 255). The converters use the same
// functions, so that a colour picture converted to a grey KNP picture prints
// as the printer program would have printed its colours.
#pragma once

#include <cstdint>

namespace kantero {

enum ColourSpace : int16_t { kNtsc = 0, kHsv = 1 };

inline uint8_t greyNtsc(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint8_t>((3 * r + 6 * g + b + 5) / 10);
}

inline uint8_t greyHsv(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint8_t>((r + g + b + 1) / 3);
}

inline uint8_t greyOf(int16_t colourSpace, uint8_t r, uint8_t g, uint8_t b) {
  return colourSpace == kHsv ? greyHsv(r, g, b) : greyNtsc(r, g, b);
}

}  // namespace kantero
