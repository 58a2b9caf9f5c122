// SPDX-License-Identifier: Apache-2.0
// A picture's rows through the page printer: the pull loop of the front
// ends that read a whole picture (the command line, and the CUPS filter's
// raster pages).
//
// For every output row i, the picture is moved forward to source row
// rowMap[i] (rows passed over are read but not sampled: each sampling
// overwrites the whole level row, so only the last would show), sampled
// through the column map into the page printer's level row, the progress
// is reported, and the row is printed. Before each row the front end is
// asked whether to stop.
//
// A held page (PagePrinter::startHeldPage) takes the same rows in two
// steps: holdPictureRows reads and halftones them all, asking nothing and
// reporting nothing, and keeps a failure of the picture instead of
// throwing it; once the front end knows the picture may be printed,
// sendHeldPictureRows sends them with the same questions, reports and
// failure, in the same order, as addPictureRows would have.
#pragma once

#include <optional>

#include "common/failure.h"
#include "page/layout.h"
#include "page/page_printer.h"
#include "picture/picture_rows.h"

namespace kantero {

// What the loop did.
struct RowsRead {
  int rows = 0;          // rows handed to the page printer
  bool stopped = false;  // a stop ended the loop before the last row
};

// The picture must already use its levels (PictureRows::useLevels), the
// layout must be the picture's, and the page must be started with the
// layout's size and offsets (PageSetup::placeAs). Neither closes the
// picture nor finishes the page: the caller does both. Whatever the picture
// or the printer throws passes through; when the picture throws, the rows
// before it are sent first (PagePrinter::sendPendingRows).
RowsRead addPictureRows(PictureRows& picture, const PageLayout& layout, PagePrinter& page);

// The rows of a held page, halftoned and waiting.
struct HeldRows {
  int rows = 0;  // the layout's rows read and halftoned
  // What the picture threw at row `rows`, when it ended the reading there.
  std::optional<Failure> failure;
};

// Reads and halftones the layout's rows into a held page started with the
// layout's size and offsets; the picture must use its levels. Asks no
// question and reports nothing. A Failure of the picture ends the reading
// and is kept; what the printer throws passes through.
HeldRows holdPictureRows(PictureRows& picture, const PageLayout& layout, PagePrinter& page);

// Releases the held page and sends its rows as addPictureRows would have
// printed them: before each row the question whether to stop, then the
// progress (of pictureHeight source rows) and the row; at the row where the
// reading failed, throws that failure. Does not finish the page.
RowsRead sendHeldPictureRows(const HeldRows& held, const PageLayout& layout, int pictureHeight,
                             PagePrinter& page);

}  // namespace kantero
