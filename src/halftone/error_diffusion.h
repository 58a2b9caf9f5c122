// SPDX-License-Identifier: Apache-2.0
// Error diffusion with the Floyd-Steinberg weights, left to right on every
// row: a dot is inked when its level plus the error carried to it (a
// sixteenth of its error entry, truncated toward zero) is at most 32, and
// the difference is passed on, 7 to the right and 3, 5 and 1 to the row
// below (16 in all).
#pragma once

#include <cstdint>

#include "halftone/halftoner.h"

namespace kantero {

class ErrorDiffusion final : public Halftoner {
 public:
  // Starts with no error anywhere.
  ErrorDiffusion() = default;

  void halftoneRow(int row, const uint8_t* levels, int width, uint8_t* dots) override;

 private:
  // Entry k of an error row belongs to column k - 1. The row being printed
  // and the one below it swap by the parity of the row.
  static constexpr int kErrorRowEntries = kMaxHalftoneWidth + 2;
  alignas(64) int16_t errorRows_[2][kErrorRowEntries] = {};
};

}  // namespace kantero
