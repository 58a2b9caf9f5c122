// SPDX-License-Identifier: Apache-2.0
// Where a raster page lies on the printable area.
//
// A raster page need not cover the whole printable area: CUPS's image
// filter sends a raster only as large as the picture and says in the page
// header where on the sheet it goes (its imaging bounding box, in points
// from the sheet's lower left corner), while Ghostscript sends the whole
// imageable area. The page is placed at the offset of that box from the
// imageable area of the PPD's page size: the box's left edge less the
// area's, and the area's top less the box's top, in dots at the page's
// resolution, truncated. The box is the header's ImagingBoundingBox, in
// whole points, as every producer of CUPS raster fills it in (its copy in
// fractions of a point, cupsImagingBBox, only when the whole-point one is
// empty). The offset is kept so that the page stays inside the printable
// area: at least 0 (a Ghostscript page, whose box is the area rounded to
// whole points, lies within a fraction of a point of it), and no further
// right or down than leaves room for the page (a page as wide as the area
// stays at 0). Without a known area, or a box at all, the page lies at the
// top left, as a page of the whole area does.
#pragma once

#include <cups/raster.h>

#include <optional>

#include "filter/queue_ppd.h"

namespace kantero {

struct PagePlacement {
  int offsetX = 0;  // dots from the printable area's left edge
  int offsetY = 0;  // rows from its top
};

// header: the page's; sheet: its page size's sheet and imageable area, if
// known. width, height: the part of the page that is printed, in dots;
// maxColumns, maxRows: the printer's widest row and longest page, which
// bound the area too.
PagePlacement placementOf(const cups_page_header2_t& header, const std::optional<SheetArea>& sheet,
                          int width, int height, int maxColumns, int maxRows);

}  // namespace kantero
