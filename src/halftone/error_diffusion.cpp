// SPDX-License-Identifier: Apache-2.0
#include "halftone/error_diffusion.h"

#include "halftone/diffusion_row.h"

namespace kantero {

// Diffuses one row's error into the next through a cursor that passes from startRow to finishRow.
void ErrorDiffusion::halftoneRow(int row, const uint8_t* levels, int width, uint8_t* dots) {
  // Row 0 reads errorRows_[1], still zero from construction, and fills errorRows_[0] for row 1.
  const int16_t* current = errorRows_[(row & 1) ? 0 : 1];
  int16_t* next = errorRows_[(row & 1) ? 1 : 0];
  diffusion::DiffusionCursor cursor = diffusion::startRow(current);
  diffusion::diffuseColumns(current, next, levels, dots, 0, width, cursor);
  diffusion::finishRow(next, width, cursor);
}

}  // namespace kantero
