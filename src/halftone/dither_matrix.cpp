// SPDX-License-Identifier: Apache-2.0
#include "halftone/dither_matrix.h"

#include "common/dos_text.h"
#include "common/failure.h"

namespace kantero {

// Knuth's dot-diffusion class matrix, used as a plain threshold matrix.
constexpr DitherMatrix kKnuthMatrix = {
    34, 48, 40, 32, 29, 15, 23, 31,  //
    42, 58, 56, 53, 21, 5,  7,  10,  //
    50, 62, 61, 45, 13, 1,  2,  18,  //
    38, 46, 54, 37, 25, 17, 9,  26,  //
    28, 14, 22, 30, 35, 49, 41, 33,  //
    20, 4,  6,  11, 43, 59, 57, 52,  //
    12, 0,  3,  19, 51, 63, 60, 44,  //
    24, 16, 8,  27, 39, 47, 55, 36,
};

// Four 4 x 4 clockwise spirals, quarters offset by 0, 2, 3 and 1.
constexpr DitherMatrix kSpiralMatrix = {
    24, 28, 32, 36, 26, 30, 34, 38,  //
    20, 0,  4,  40, 22, 2,  6,  42,  //
    16, 12, 8,  44, 18, 14, 10, 46,  //
    60, 56, 52, 48, 62, 58, 54, 50,  //
    27, 31, 35, 39, 25, 29, 33, 37,  //
    23, 3,  7,  43, 21, 1,  5,  41,  //
    19, 15, 11, 47, 17, 13, 9,  45,  //
    63, 59, 55, 51, 61, 57, 53, 49,
};

// The recursive 8 x 8 Bayer index matrix.
constexpr DitherMatrix kBayerMatrix = {
    0,  32, 8,  40, 2,  34, 10, 42,  //
    48, 16, 56, 24, 50, 18, 58, 26,  //
    12, 44, 4,  36, 14, 46, 6,  38,  //
    60, 28, 52, 20, 62, 30, 54, 22,  //
    3,  35, 11, 43, 1,  33, 9,  41,  //
    51, 19, 59, 27, 49, 17, 57, 25,  //
    15, 47, 7,  39, 13, 45, 5,  37,  //
    63, 31, 55, 23, 61, 29, 53, 21,
};

// The middle level everywhere: ordered dithering with it inks exactly the
// dots of level 32 and below, a plain threshold.
constexpr DitherMatrix kThresholdMatrix = [] {
  DitherMatrix matrix{};
  for (int16_t& threshold : matrix) threshold = 32;
  return matrix;
}();

const DitherMatrix& builtInMatrix(HalftoneMethod method) {
  switch (method) {
    case HalftoneMethod::kSpiral: return kSpiralMatrix;
    case HalftoneMethod::kBayer: return kBayerMatrix;
    case HalftoneMethod::kThreshold: return kThresholdMatrix;
    default: return kKnuthMatrix;
  }
}

DitherMatrix readDitherFile(const std::string& path) {
  DosText file;
  if (!file.open(path.c_str())) throw Failure(MessageId::kDitherOpen, kExitUnusableFile);
  DitherMatrix matrix{};
  for (int16_t& threshold : matrix) {
    int32_t value = 0;
    if (!file.scanNumber(&value) || value < 0 || value > 63) {
      throw Failure(MessageId::kDitherBad, kExitUnusableFile);
    }
    threshold = static_cast<int16_t>(value);
  }
  return matrix;
}

}  // namespace kantero
