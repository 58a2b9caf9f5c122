#include "page/print_page.h"

namespace kantero {
namespace {

bool hasInk(const uint8_t* dots, int width) {
  uint8_t any = 0;
  for (int i = 0; i < (width + 7) / 8; ++i) any |= dots[i];
  return any != 0;
}

}  // namespace

void PagePrinter::printPicture(PictureRows& picture, const PageLayout& layout, Halftoner& halftoner,
                               PrinterChannel& channel, Screen& screen) {
  loop(picture, layout, halftoner, channel, RowSending{}, &screen);

  // The end message comes once the last row has been sent (and taken: a
  // destination that holds blocks back writes them out first), before the
  // eject, as kantero has always shown it; an eject that then fails
  // follows it with the block-not-taken message.
  channel.drain();
  screen.showLine(MessageId::kPrintFinished);
  picture.finish();
  channel.ejectPage();
}

RowsSent PagePrinter::sendRows(PictureRows& picture, const PageLayout& layout, Halftoner& halftoner,
                               PrinterChannel& channel, const RowSending& sending) {
  return loop(picture, layout, halftoner, channel, sending, nullptr);
}

RowsSent PagePrinter::loop(PictureRows& picture, const PageLayout& layout, Halftoner& halftoner,
                           PrinterChannel& channel, const RowSending& sending, Screen* screen) {
  // Rows of the vertical offset not sent yet, and blank rows held back
  // below the first row with a dot.
  int topRows = layout.offsetY;
  bool topSent = !sending.skipTopBlankRows;
  int blankRowsHeld = 0;
  if (topSent && topRows > 0) sendVerticalOffset(channel, topRows);

  RowsSent sent;
  int sourceRow = -1;
  for (int i = 0; i < layout.height; ++i) {
    if (sending.stop != nullptr && *sending.stop != 0) {
      sent.stopped = true;
      return sent;
    }
    if (layout.rowMap[i] > sourceRow) {
      sourceRow = layout.rowMap[i];
      picture.advanceTo(sourceRow);
      picture.sampleRow(layout.columnMap, layout.width, levels_);
    }
    if (screen != nullptr) screen->showProgress(sourceRow + 1, picture.height());
    // A page 0 dots wide sends its rows empty.
    if (layout.width > 0) halftoner.halftoneRow(i, levels_, layout.width, dots_);
    ++sent.rowsDone;

    const bool blank = (!topSent || sending.leaveOutBottomBlankRows) &&
                       !(layout.width > 0 && hasInk(dots_, layout.width));
    if (!topSent) {
      if (blank) {
        ++topRows;
        continue;
      }
      if (topRows > 0) sendVerticalOffset(channel, topRows);
      topSent = true;
    }
    if (sending.leaveOutBottomBlankRows) {
      if (blank) {
        ++blankRowsHeld;
        continue;
      }
      for (; blankRowsHeld > 0; --blankRowsHeld) {
        rasterLine_.send(channel, blankDots_, layout.width, layout.offsetX);
      }
    }
    rasterLine_.send(channel, dots_, layout.width, layout.offsetX);
  }
  return sent;
}

}  // namespace kantero
