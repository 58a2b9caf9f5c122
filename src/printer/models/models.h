// SPDX-License-Identifier: Apache-2.0
// The printer models kantero knows, one file each in this folder.
#pragma once

#include "printer/printer_model.h"

namespace kantero {

// kantero's own printer (kantero.cpp): the PC-98 era raster printer of the
// ESC _ commands, at 300 or 360 dpi. The model every front end prints for.
const PrinterModel& kanteroModel();

}  // namespace kantero
