// The ways kantero turns levels into dots (-d).
#pragma once

#include <cstdint>

namespace kantero {

enum class HalftoneMethod : int16_t {
  kUserMatrix = 0,  // ordered dithering with the picture's own .dth matrix
  kKnuth = 1,       // ordered dithering with Knuth's matrix
  kSpiral = 2,      // ordered dithering with four spirals
  kBayer = 3,       // ordered dithering with the Bayer matrix
  kErrorDiffusion = 4,
};

}  // namespace kantero
