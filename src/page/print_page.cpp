#include "page/print_page.h"

namespace kantero {

void PagePrinter::printPicture(PictureRows& picture, const PageLayout& layout, Halftoner& halftoner,
                               PrinterChannel& channel, Screen& screen) {
  if (layout.offsetY > 0) sendVerticalOffset(channel, layout.offsetY);
  int sourceRow = -1;
  for (int i = 0; i < layout.height; ++i) {
    if (layout.rowMap[i] > sourceRow) {
      sourceRow = layout.rowMap[i];
      picture.advanceTo(sourceRow);
      picture.sampleRow(layout.columnMap, layout.width, levels_);
    }
    screen.showProgress(sourceRow + 1, picture.height());
    // A page 0 dots wide sends its rows empty.
    if (layout.width > 0) halftoner.halftoneRow(i, levels_, layout.width, dots_);
    rasterLine_.send(channel, dots_, layout.width, layout.offsetX);
  }

  // The end message comes once the last row has been sent (and taken: a
  // destination that holds blocks back writes them out first), before the
  // eject, as kantero has always shown it; an eject that then fails
  // follows it with the block-not-taken message.
  channel.drain();
  screen.showLine(MessageId::kPrintFinished);
  picture.finish();
  channel.ejectPage();
}

}  // namespace kantero
