// SPDX-License-Identifier: Apache-2.0
#include "filter/page_placement.h"

#include <algorithm>
#include <cmath>

namespace kantero {
namespace {

struct Box {
  double left, bottom, right, top;
};

// The page's imaging bounding box, if its header has one.
std::optional<Box> boxOf(const cups_page_header2_t& header) {
  const unsigned* whole = header.ImagingBoundingBox;
  if (whole[0] != 0 || whole[1] != 0 || whole[2] != 0 || whole[3] != 0) {
    return Box{static_cast<double>(whole[0]), static_cast<double>(whole[1]),
               static_cast<double>(whole[2]), static_cast<double>(whole[3])};
  }
  const float* fine = header.cupsImagingBBox;
  // A damaged header's box may hold numbers that are no number of points
  // (NaN, infinity): no box then.
  if (!std::isfinite(fine[0]) || !std::isfinite(fine[1]) || !std::isfinite(fine[2]) ||
      !std::isfinite(fine[3])) {
    return std::nullopt;
  }
  if (fine[0] != 0 || fine[1] != 0 || fine[2] != 0 || fine[3] != 0) {
    return Box{fine[0], fine[1], fine[2], fine[3]};
  }
  return std::nullopt;
}

// Points to dots at dpi, truncated; the small addition keeps a product
// that is whole in exact arithmetic from falling just below it. A damaged
// header can ask for any 32-bit box and resolution: the result is kept
// within a million dots either way, far beyond any page, before it
// becomes an int.
int dotsOf(double points, unsigned dpi) {
  constexpr double kFar = 1e6;
  return static_cast<int>(std::clamp(std::floor(points * dpi / 72.0 + 1e-6), -kFar, kFar));
}

// The offset, kept within 0 .. room (room below 0 counts as 0).
int within(int offset, int room) { return std::clamp(offset, 0, std::max(room, 0)); }

}  // namespace

PagePlacement placementOf(const cups_page_header2_t& header, const std::optional<SheetArea>& sheet,
                          int width, int height, int maxColumns, int maxRows) {
  const std::optional<Box> box = boxOf(header);
  const unsigned dpiX = header.HWResolution[0];
  const unsigned dpiY = header.HWResolution[1];
  if (!sheet || !box || dpiX == 0 || dpiY == 0) return {};
  const int areaWidth = std::min(dotsOf(sheet->right - sheet->left, dpiX), maxColumns);
  const int areaHeight = std::min(dotsOf(sheet->top - sheet->bottom, dpiY), maxRows);
  PagePlacement placement;
  placement.offsetX = within(dotsOf(box->left - sheet->left, dpiX), areaWidth - width);
  placement.offsetY = within(dotsOf(sheet->top - box->top, dpiY), areaHeight - height);
  return placement;
}

}  // namespace kantero
