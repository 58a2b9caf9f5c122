// SPDX-License-Identifier: Apache-2.0
#include "page/page_printer.h"

#include <cstring>

#include "common/thread_cap.h"
#include "page/page_halftoner.h"
#include "picture/byte_map.h"

namespace kantero {
namespace {

bool hasInk(const uint8_t* dots, int width) {
  uint8_t any = 0;
  for (int i = 0; i < (width + 7) / 8; ++i) any |= dots[i];
  return any != 0;
}

// A level row of a band, with the margin the halftoners read behind it, on
// a line of its own.
constexpr int kLevelRowStride = (kMaxModelColumns + kLevelRowMargin + 63) / 64 * 64;

}  // namespace

// Two bands of rows: their levels, their dots (for a page that does not
// keep its dots), the rows they hold and where those rows' dots go.
struct PagePrinter::Bands {
  struct Band {
    alignas(64) uint8_t levels[kBandRows][kLevelRowStride];
    uint8_t dots[kBandRows][kMaxModelRowBytes];
    const uint8_t* levelRows[kBandRows];
    uint8_t* dotRows[kBandRows];
    int firstRow = 0;
    int rows = 0;
  };
  Band band[2];

  Bands() {
    for (Band& b : band) {
      // The margins behind the levels are read, never printed: they start
      // as zeros rather than as whatever the memory held.
      std::memset(b.levels, 0, sizeof b.levels);
      for (int i = 0; i < kBandRows; ++i) b.levelRows[i] = b.levels[i];
    }
  }
};

void PageSetup::placeAs(const PageLayout& layout) {
  width = layout.width;
  height = layout.height;
  offsetX = layout.offsetX;
  offsetY = layout.offsetY;
}

PagePrinter::PagePrinter(const PrinterModel& model, PrinterChannel& channel, PageEvents& events)
    : model_(model), channel_(channel), events_(events), threads_(threadCap().threads) {}

// The halftoning threads may still write into the bands and the page's
// dots: they end first.
PagePrinter::~PagePrinter() { halftoner_.reset(); }

void PagePrinter::startJob(const std::vector<std::string>& inputs) {
  channel_.prepare(inputs);
  model_.encoder.startJob(channel_);
}

void PagePrinter::finishJob() { channel_.finishJob(); }

void PagePrinter::preparePage(const PageSetup& setup, bool held) {
  // The previous page's threads end (and stop using the buffers) first.
  halftoner_.reset();
  bandHalftoner_ = nullptr;
  setup_ = setup;
  rowBytes_ = (setup.width + 7) / 8;
  rowsAdded_ = 0;
  held_ = held;
  released_ = false;
  heldRowsSent_ = 0;
  bandInProgress_ = false;
  fillingBand_ = 0;
  bandsHandedOver_ = 0;
  sharingSettled_ = false;
  halftoningBeforeMore_ = BandClock::duration::zero();
  pageStarted_ = BandClock::now();
  PageHalftoner chosen = halftonerForPage(setup.method, setup.userMatrix, setup.dotSize,
                                          setup.width, setup.height, threads_);
  halftoner_ = std::move(chosen.halftoner);
  bandHalftoner_ = chosen.bands;
  if (bandHalftoner_ != nullptr) {
    if (!bands_) bands_ = std::make_unique<Bands>();
    for (Bands::Band& band : bands_->band) band.rows = 0;
  }
  levelsOfGreyBytes(setup.levels.levelOfGrey, setup.inkAt255, levelOfByte_);
  keepsDots_ = held || setup.copies > 1;
  if (keepsDots_) {
    pageDots_.resize(static_cast<size_t>(rowBytes_) * static_cast<size_t>(setup.height));
  }
}

void PagePrinter::startPage(const PageSetup& setup) {
  preparePage(setup, false);
  beginPass();
}

void PagePrinter::startHeldPage(const PageSetup& setup) { preparePage(setup, true); }

void PagePrinter::releaseHeldPage() {
  if (!held_ || released_) return;
  completeBands();
  released_ = true;
  beginPass();
}

void PagePrinter::sendHeldRow() {
  if (!held_ || !released_ || heldRowsSent_ >= rowsAdded_) return;
  sendDots(pageRow(heldRowsSent_));
  ++heldRowsSent_;
}

void PagePrinter::beginPass() {
  topRows_ = setup_.offsetY;
  topSent_ = !setup_.skipTopBlankRows;
  blankRowsHeld_ = 0;
  if (topSent_ && topRows_ > 0) model_.encoder.verticalOffset(channel_, topRows_);
}

void PagePrinter::addGreyRow(const uint8_t* grey) {
  mapBytes(levelOfByte_, grey, levels_, setup_.width);
  addLevelRow();
}

void PagePrinter::addLevelRow() {
  // Rows beyond the page's height, of a released page, or after the page
  // ended (its halftoner is gone) are not printed.
  if (rowsAdded_ >= setup_.height || released_ || halftoner_ == nullptr) return;
  if (bandHalftoner_ != nullptr) {
    Bands::Band& band = bands_->band[fillingBand_];
    if (band.rows == 0) band.firstRow = rowsAdded_;
    std::memcpy(band.levels[band.rows], levels_, static_cast<size_t>(setup_.width));
    band.dotRows[band.rows] = keepsDots_ ? pageRow(rowsAdded_) : band.dots[band.rows];
    ++band.rows;
    ++rowsAdded_;
    if (band.rows == kBandRows) handOverBand();
    return;
  }
  uint8_t* dots = keepsDots_ ? pageRow(rowsAdded_) : dots_;
  // A page 0 dots wide sends its rows empty.
  if (setup_.width > 0) halftoner_->halftoneRow(rowsAdded_, levels_, setup_.width, dots);
  ++rowsAdded_;
  if (!held_) sendDots(dots);
}

void PagePrinter::addDotRow(const uint8_t* dots) {
  if (rowsAdded_ >= setup_.height || released_ || halftoner_ == nullptr) return;
  // Rows halftoned before stay ahead of this one.
  completeBands();
  uint8_t* kept = nullptr;
  if (keepsDots_) {
    kept = pageRow(rowsAdded_);
    std::memcpy(kept, dots, static_cast<size_t>(rowBytes_));
  }
  ++rowsAdded_;
  if (!held_) sendDots(kept != nullptr ? kept : dots);
}

void PagePrinter::handOverBand() {
  const bool waits = bandInProgress_ && !bandHalftoner_->bandDone();
  const BandClock::time_point filled = BandClock::now();
  finishBandInProgress();
  if (waits) shareBandsByPace(BandClock::now() - bandStarted_, filled);
  Bands::Band& band = bands_->band[fillingBand_];
  if (band.rows == 0) return;
  bandStarted_ = BandClock::now();
  bandHalftoner_->startBand(band.firstRow, band.rows, band.levelRows, setup_.width, band.dotRows);
  bandInProgress_ = true;
  ++bandsHandedOver_;
  fillingBand_ = 1 - fillingBand_;
}

// The caller waited for a band that took `halftoning`: when it has made
// bands faster, on the page's average, than the threads sharing them
// halftone one, the next bands are shared among one thread more. Rows that
// come at a converter's or a raster decoder's pace, in bursts or not, keep
// one thread, which leaves the other processors to whatever makes them.
// When a thread more did not make a band at least a tenth faster (a busy
// machine, where a thread put aside holds up the rows below it), the
// threads go back to as many as before, for the rest of the page.
void PagePrinter::shareBandsByPace(BandClock::duration halftoning, BandClock::time_point filled) {
  const int sharing = bandHalftoner_->sharingThreads();
  if (halftoningBeforeMore_ != BandClock::duration::zero()) {
    if (halftoning * 10 > halftoningBeforeMore_ * 9) {
      bandHalftoner_->shareBandsAmong(sharing - 1);
      sharingSettled_ = true;
    }
    halftoningBeforeMore_ = BandClock::duration::zero();
    return;
  }
  const BandClock::duration making = (filled - pageStarted_) / (bandsHandedOver_ + 1);
  if (sharingSettled_ || making >= halftoning || sharing >= bandHalftoner_->threads()) return;
  bandHalftoner_->shareBandsAmong(sharing + 1);
  halftoningBeforeMore_ = halftoning;
}

void PagePrinter::finishBandInProgress() {
  if (!bandInProgress_) return;
  bandHalftoner_->waitForBand();
  bandInProgress_ = false;
  sendBandRows(1 - fillingBand_);
}

void PagePrinter::sendBandRows(int which) {
  Bands::Band& band = bands_->band[which];
  const int rows = band.rows;
  band.rows = 0;
  if (held_) return;
  for (int i = 0; i < rows; ++i) sendDots(band.dotRows[i]);
}

void PagePrinter::completeBands() {
  if (bandHalftoner_ == nullptr) return;
  handOverBand();
  finishBandInProgress();
}

void PagePrinter::sendPendingRows() {
  if (!held_) completeBands();
}

void PagePrinter::sendDots(const uint8_t* dots) {
  const PageEncoder& encoder = model_.encoder;
  const bool blank = (!topSent_ || setup_.leaveOutBottomBlankRows) &&
                     !(setup_.width > 0 && hasInk(dots, setup_.width));
  if (!topSent_) {
    if (blank) {
      ++topRows_;
      return;
    }
    if (topRows_ > 0) encoder.verticalOffset(channel_, topRows_);
    topSent_ = true;
  }
  if (setup_.leaveOutBottomBlankRows) {
    if (blank) {
      ++blankRowsHeld_;
      return;
    }
    for (; blankRowsHeld_ > 0; --blankRowsHeld_) {
      encoder.row(channel_, blankDots_, setup_.width, setup_.offsetX, rowBuffer_);
    }
  }
  encoder.row(channel_, dots, setup_.width, setup_.offsetX, rowBuffer_);
}

PageEnd PagePrinter::finishPage(bool stopped) {
  if (held_) {
    releaseHeldPage();
    // Only the rows that went out belong to the page (and to its copies).
    rowsAdded_ = heldRowsSent_;
  } else {
    completeBands();
  }
  // Every row is halftoned: the page's threads end now rather than wait
  // idle for the next page.
  halftoner_.reset();
  bandHalftoner_ = nullptr;
  PageEnd end;
  end.rowsAdded = rowsAdded_;
  end.stopped = stopped;
  // The end is reported once the last row has been taken (a destination
  // that holds blocks back writes them out first), before the eject, as
  // kantero has always shown it; an eject that then fails follows it with
  // the block-not-taken failure.
  channel_.drain();
  if (!stopped) events_.pageFinished();
  model_.encoder.eject(channel_);
  end.copiesSent = 1;
  for (int copy = 2; copy <= setup_.copies && !stopped; ++copy) {
    if (events_.stopRequested()) {
      end.stopped = true;
      break;
    }
    beginPass();
    for (int row = 0; row < rowsAdded_; ++row) sendDots(pageRow(row));
    model_.encoder.eject(channel_);
    ++end.copiesSent;
  }
  return end;
}

}  // namespace kantero
