// SPDX-License-Identifier: Apache-2.0
#include "page/picture_page.h"

namespace kantero {
namespace {

// Moves the picture to the source row of output row i and samples it into
// the page's level row, unless the row before already was that source row
// (its levels are still in the level row). sourceRow: the row sampled last.
void sampleRowFor(PictureRows& picture, const PageLayout& layout, int i, int& sourceRow,
                  PagePrinter& page) {
  if (layout.rowMap[i] <= sourceRow) return;
  sourceRow = layout.rowMap[i];
  picture.advanceTo(sourceRow);
  picture.sampleRow(layout.columnMap, layout.width, page.levelRow());
}

}  // namespace

RowsRead addPictureRows(PictureRows& picture, const PageLayout& layout, PagePrinter& page) {
  PageEvents& events = page.events();
  RowsRead read;
  int sourceRow = -1;
  for (int i = 0; i < layout.height; ++i) {
    if (events.stopRequested()) {
      read.stopped = true;
      return read;
    }
    try {
      sampleRowFor(picture, layout, i, sourceRow, page);
    } catch (...) {
      // The rows before the one the picture could not give reach the
      // printer, as they would have row by row.
      page.sendPendingRows();
      throw;
    }
    events.progress(sourceRow + 1, picture.height());
    page.addLevelRow();
    ++read.rows;
  }
  return read;
}

HeldRows holdPictureRows(PictureRows& picture, const PageLayout& layout, PagePrinter& page) {
  HeldRows held;
  int sourceRow = -1;
  for (int i = 0; i < layout.height; ++i) {
    try {
      sampleRowFor(picture, layout, i, sourceRow, page);
    } catch (const Failure& failure) {
      held.failure = failure;
      return held;
    }
    page.addLevelRow();
    ++held.rows;
  }
  return held;
}

RowsRead sendHeldPictureRows(const HeldRows& held, const PageLayout& layout, int pictureHeight,
                             PagePrinter& page) {
  PageEvents& events = page.events();
  page.releaseHeldPage();
  RowsRead sent;
  int sourceRow = -1;
  for (int i = 0; i < layout.height; ++i) {
    if (events.stopRequested()) {
      sent.stopped = true;
      return sent;
    }
    if (i >= held.rows) {
      if (held.failure) throw *held.failure;
      return sent;
    }
    if (layout.rowMap[i] > sourceRow) sourceRow = layout.rowMap[i];
    events.progress(sourceRow + 1, pictureHeight);
    page.sendHeldRow();
    ++sent.rows;
  }
  return sent;
}

}  // namespace kantero
