// SPDX-License-Identifier: Apache-2.0
// The ways kantero turns levels into dots: the five of -d (0..4, as the
// command line numbers them), the plain threshold that the CUPS driver
// offers for text and line art, and the photo halftone of the driver and
// the printer application (photo_tables.h), which takes levels 0..255.
#pragma once

#include <cstdint>

namespace kantero {

enum class HalftoneMethod : int16_t {
  kUserMatrix = 0,  // ordered dithering with the picture's own .dth matrix
  kKnuth = 1,       // ordered dithering with Knuth's matrix
  kSpiral = 2,      // ordered dithering with four spirals
  kBayer = 3,       // ordered dithering with the Bayer matrix
  kErrorDiffusion = 4,
  kThreshold = 5,  // a dot wherever the level is 32 or less: no dithering at all
  kPhoto = 6,      // error diffusion that prints the picture's own tone (photo_halftoner.h)
};

}  // namespace kantero
