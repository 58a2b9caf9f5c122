// SPDX-License-Identifier: Apache-2.0
// Halftoning: one page row of levels in, one row of printer dots out.
//
// A Halftoner is one method with its own state; halftonerFor() makes the
// one the user chose, fresh for each page. Levels are 0..64 (0 full ink, 64
// no ink), except for the photo halftone, whose levels are 0..255 (level g
// asks for the printed grey g; photo_tables.h). Dot x of a row is bit 0x80 >> (x % 8) of byte x /
// 8; a set bit is an ink dot, and the bits behind the last dot of the row are 0.
#pragma once

#include <cstdint>
#include <memory>

#include "halftone/dither_matrix.h"
#include "halftone/dot_model.h"
#include "halftone/halftone_method.h"

namespace kantero {

// The widest row a halftoner takes, in dots: the state of error diffusion
// is sized by it. No printer model prints wider rows.
constexpr int kMaxHalftoneWidth = 2500;

// Bytes a level row must hold readable behind its last level: the
// halftoners read whole machine words (their values do not matter).
constexpr int kLevelRowMargin = 64;

class Halftoner {
 public:
  virtual ~Halftoner() = default;

  // Halftones levels[0 .. width-1] of page row `row` into dots[0 ..
  // (width+7)/8 - 1]. width is 1..kMaxHalftoneWidth; levels holds
  // kLevelRowMargin readable bytes behind the last level. Rows must come as
  // 0, 1, 2, ..., one call each: a method may carry state from row to row.
  virtual void halftoneRow(int row, const uint8_t* levels, int width, uint8_t* dots) = 0;
};

// The halftoner of `method`, in its starting state. userMatrix is used for
// kUserMatrix only (it must hold thresholds 0..63, as readDitherFile
// gives them); kThreshold is ordered dithering with the middle level as
// every threshold; dotSize for kPhoto only: the printer's dot, whose tone
// the photo halftone prints.
std::unique_ptr<Halftoner> halftonerFor(HalftoneMethod method, const DitherMatrix& userMatrix,
                                        DotSize dotSize = kDefaultDotSize);

}  // namespace kantero
