// SPDX-License-Identifier: Apache-2.0
#include "ipp/icons.h"

namespace kantero {
namespace {

// kIconSmall, kIconMedium and kIconLarge: the bytes of icons/icon-*.png,
// written out by CMake.
#include "ipp/icon_data.inc"

const PrinterIcon kIcons[] = {
    {kIconSmall, sizeof kIconSmall},
    {kIconMedium, sizeof kIconMedium},
    {kIconLarge, sizeof kIconLarge},
};

}  // namespace

std::span<const PrinterIcon> printerIcons() { return kIcons; }

}  // namespace kantero
