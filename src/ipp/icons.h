// SPDX-License-Identifier: Apache-2.0
// The printer's icons (printer-icons), small, medium and large PNG
// pictures built into the program from icons/ (icons/make-icons draws
// them).
#pragma once

#include <cstddef>
#include <span>

namespace kantero {

struct PrinterIcon {
  const unsigned char* data;
  size_t size;
};

// The small (48 x 48), medium (128 x 128) and large (512 x 512) icon, in
// that order.
std::span<const PrinterIcon> printerIcons();

}  // namespace kantero
