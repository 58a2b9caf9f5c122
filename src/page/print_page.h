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

#include <csignal>
#include <cstdint>

#include "common/page_limits.h"
#include "common/screen.h"
#include "halftone/halftoner.h"
#include "page/layout.h"
#include "picture/picture_rows.h"
#include "printer/channel.h"
#include "printer/raster_line.h"

namespace kantero {

// How the rows of a page go out when a program other than kantero drives
// the loop (the CUPS filter). A row is blank when it has no inked dot once
// halftoned: with error diffusion a white picture row can still carry dots.
struct RowSending {
  // Blank rows at the top of the page are not sent: they join the layout's
  // vertical offset, sent once before the first row with a dot.
  bool skipTopBlankRows = false;
  // Blank rows at the bottom of the page are not sent at all.
  bool leaveOutBottomBlankRows = false;
  // When set, looked at before each row: once it is non-zero the loop stops
  // there, between two rows, with every block of the rows before it sent.
  const volatile std::sig_atomic_t* stop = nullptr;
};

// What the loop did.
struct RowsSent {
  int rowsDone = 0;      // rows halftoned (sent, or blank and left for later)
  bool stopped = false;  // the stop flag ended the loop before the last row
};

class PagePrinter {
 public:
  // Prints one picture page: the picture must already use its levels
  // (PictureRows::useLevels), the layout must be the picture's, the
  // halftoner fresh, the channel prepared. Every failure (the picture ends
  // early or fails to read, a block not taken) throws Failure; the page is
  // then not ejected.
  void printPicture(PictureRows& picture, const PageLayout& layout, Halftoner& halftoner,
                    PrinterChannel& channel, Screen& screen);

  // Sends the rows of one page as `sending` asks, with nothing shown, and
  // neither closes the picture nor ejects the page: the caller does both.
  // The same requirements and failures as printPicture, plus whatever the
  // picture throws.
  RowsSent sendRows(PictureRows& picture, const PageLayout& layout, Halftoner& halftoner,
                    PrinterChannel& channel, const RowSending& sending);

 private:
  RowsSent loop(PictureRows& picture, const PageLayout& layout, Halftoner& halftoner,
                PrinterChannel& channel, const RowSending& sending, Screen* screen);

  // The margin behind the last level lets the halftoners read whole
  // machine words; those bytes are never printed.
  alignas(64) uint8_t levels_[kMaxColumns + kLevelRowMargin] = {};
  alignas(64) uint8_t dots_[kMaxRowBytes] = {};
  // Stays all zero: the dots of a blank row held back and sent later.
  uint8_t blankDots_[kMaxRowBytes] = {};
  RasterLine rasterLine_;
};

}  // namespace kantero
