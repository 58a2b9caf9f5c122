// The one page loop: picture rows in, printer rows out.
//
// For every output row i, the picture is moved forward to source row
// rowMap[i] (rows passed over are read but not sampled: each sampling
// overwrites the whole level row, so only the last would show), sampled
// through the column map into a row of levels, the progress line is shown,
// and the row is halftoned and sent as a raster line. The vertical offset
// goes first, once. After the last row: the end message, the picture is
// closed, and the page is ejected.
#pragma once

#include <cstdint>

#include "common/page_limits.h"
#include "common/screen.h"
#include "halftone/halftoner.h"
#include "page/layout.h"
#include "picture/picture_rows.h"
#include "printer/channel.h"
#include "printer/raster_line.h"

namespace kantero {

class PagePrinter {
 public:
  // Prints one picture page: the picture must already use its levels
  // (PictureRows::useLevels), the layout must be the picture's, the
  // halftoner fresh, the channel prepared. Every failure (the picture ends
  // early or fails to read, a block not taken) throws Failure; the page is
  // then not ejected.
  void printPicture(PictureRows& picture, const PageLayout& layout, Halftoner& halftoner,
                    PrinterChannel& channel, Screen& screen);

 private:
  // The margin behind the last level lets the halftoners read whole
  // machine words; those bytes are never printed.
  alignas(64) uint8_t levels_[kMaxColumns + kLevelRowMargin] = {};
  alignas(64) uint8_t dots_[(kMaxColumns + 7) / 8] = {};
  RasterLine rasterLine_;
};

}  // namespace kantero
