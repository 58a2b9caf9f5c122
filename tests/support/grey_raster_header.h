// SPDX-License-Identifier: Apache-2.0
// The header of a CUPS raster page of 8-bit grey (255 white), one chunky
// plane, as CUPS's own converters write it for a grey queue: what the
// filter's fuzz seeds and its speed page are made of.
#pragma once

#include <cups/raster.h>

namespace kantero::testing {

// width x height dots at dpi, asking for `copies` copies; the page size in
// points is left 0.
inline cups_page_header2_t greyRasterHeader(unsigned width, unsigned height, unsigned copies = 1,
                                            unsigned dpi = 300) {
  cups_page_header2_t header{};
  header.cupsWidth = width;
  header.cupsHeight = height;
  header.cupsBitsPerColor = 8;
  header.cupsBitsPerPixel = 8;
  header.cupsBytesPerLine = width;
  header.cupsColorOrder = CUPS_ORDER_CHUNKED;
  header.cupsColorSpace = CUPS_CSPACE_W;
  header.cupsNumColors = 1;
  header.NumCopies = copies;
  header.HWResolution[0] = header.HWResolution[1] = dpi;
  return header;
}

}  // namespace kantero::testing
