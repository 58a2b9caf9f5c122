// SPDX-License-Identifier: Apache-2.0
// Ordered dithering: a dot is inked when the threshold of matrix row
// row % 8, column x % 8 is at least the dot's level. The matrix decides the
// pattern (Knuth, Spiral, Bayer or the user's).
#pragma once

#include "halftone/dither_matrix.h"
#include "halftone/halftoner.h"

namespace kantero {

class OrderedDither final : public Halftoner {
 public:
  // Every threshold of matrix must lie in 0..63.
  explicit OrderedDither(const DitherMatrix& matrix);

  void halftoneRow(int row, const uint8_t* levels, int width, uint8_t* dots) override;

 private:
  // Each matrix row as eight bytes, threshold | 0x80, the first column in
  // the lowest byte.
  uint64_t thresholdRows_[8];
};

}  // namespace kantero
