// SPDX-License-Identifier: Apache-2.0
// The one per-page sequence of every front end: rows in, a printed page out.
//
// A PagePrinter prints the pages of one job for a printer model through a
// channel. Each page is started with its setup (how it is halftoned, how
// large it is and where it lies, which blank rows are left out, how many
// copies), then takes its rows one at a time, in order, as they come, and
// is finished: everything sent is made sure of, the page is ejected, and
// its copies follow. Rows come either as 8-bit grey (a raster page from
// CUPS or a printer application: addGreyRow), as levels the caller
// sampled into levelRow() (a picture page of the command line through
// picture_page.h: addLevelRow), or as dots already made (a page that makes
// its own, such as the dot-size calibration page: addDotRow). Every buffer is fixed-size inside the
// object (made once, at the first page that needs it), so a printer
// application may feed rows as they arrive.
//
// Error diffusion on a page large enough to gain (page_halftoner.h) is
// halftoned in bands of rows on threads of the printer's own while the
// caller goes on with the next rows: a row then reaches the channel up to
// a band later than it was added, and at the latest in finishPage (or
// sendPendingRows). Otherwise a row is halftoned and sent in the call that
// adds it. Either way the bytes are the same.
//
// A held page (startHeldPage) is halftoned as its rows come but sends
// nothing until the caller releases it: for a picture that may still turn
// out bad, such as a converter's while the converter runs. Its dots are
// kept, and releaseHeldPage and sendHeldRow then send the page as
// startPage and addLevelRow would have, row by row, so that a front end can
// report each row as it goes out.
//
// The bytes of a page depend only on its setup and its rows, never on the
// front end that prints it.
//
// How a front end prints a job:
//
//   PagePrinter printer(model, channel, events);
//   printer.startJob(inputs);          // waits for the printer, starts the job
//   for each page:
//     printer.startPage(setup);
//     for each row: printer.addGreyRow(row);   (or levelRow() + addLevelRow())
//     printer.finishPage();            // eject and copies
//   printer.finishJob();
//
// or, for a held page:
//
//     printer.startHeldPage(setup);
//     for each row: levelRow() + addLevelRow() (or addGreyRow)
//     ... once the picture is known to be sound:
//     printer.releaseHeldPage();
//     for each held row to send: printer.sendHeldRow();
//     printer.finishPage();
//
// Every failure (a block not taken, an unusable printer) throws Failure from
// the call that met it; the page is then not ejected, and nothing more may
// be sent.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "halftone/density.h"
#include "halftone/dither_matrix.h"
#include "halftone/halftone_method.h"
#include "halftone/halftoner.h"
#include "halftone/wavefront_error_diffusion.h"
#include "page/layout.h"
#include "page/page_events.h"
#include "printer/channel.h"
#include "printer/printer_model.h"

namespace kantero {

static_assert(kMaxModelColumns <= kMaxHalftoneWidth, "a model's rows must fit the halftoners");

// How one page is printed.
struct PageSetup {
  HalftoneMethod method = HalftoneMethod::kKnuth;
  DitherMatrix userMatrix = kKnuthMatrix;  // for kUserMatrix only: thresholds 0..63
  // For kPhoto only: the printer's dot, whose tone the photo halftone prints.
  DotSize dotSize = kDefaultDotSize;
  // The level of every grey value (0..64, or 0..255 for kPhoto), for rows
  // given as grey (addGreyRow); inkAt255: in those rows 255 is full ink
  // (CUPS K, PWG black_8), not white.
  LevelTable levels{};
  bool inkAt255 = false;
  // The page's dots across (0..the model's widest row) and rows (0..its
  // longest page), and where its first dot lies in the printable area.
  int width = 0;
  int height = 0;
  int offsetX = 0;
  int offsetY = 0;
  // A row is blank when it has no inked dot once halftoned (with error
  // diffusion a white row can still carry dots). Blank rows at the top are
  // not sent: they join the vertical offset, sent once before the first row
  // with a dot. Blank rows at the bottom are not sent at all.
  bool skipTopBlankRows = false;
  bool leaveOutBottomBlankRows = false;
  // The page is sent this many times (1..), each copy ejected.
  int copies = 1;

  // Takes the size and offsets of a picture's layout.
  void placeAs(const PageLayout& layout);
};

// How a page ended.
struct PageEnd {
  int rowsAdded = 0;     // rows halftoned (sent, or blank and left out)
  int copiesSent = 0;    // times the page went out, each ejected
  bool stopped = false;  // a stop ended the page or its copies early
};

class PagePrinter {
 public:
  // model, channel and events must outlive the printer; events is the
  // object the channel reports to. Error diffusion may use as many threads
  // as KANTERO_THREADS and the processors allow (threadCap()), read now.
  PagePrinter(const PrinterModel& model, PrinterChannel& channel, PageEvents& events);
  // Ends the halftoning threads (waiting for a band still in progress).
  ~PagePrinter();
  PagePrinter(const PagePrinter&) = delete;
  PagePrinter& operator=(const PagePrinter&) = delete;

  // Waits for the printer (refusing it when it writes into one of inputs,
  // the files the run reads) and sends the start of the job. Once per job,
  // before the first page.
  void startJob(const std::vector<std::string>& inputs = {});

  // Starts a page: a fresh halftoner, the level table, and the vertical
  // offset unless blank top rows join it.
  void startPage(const PageSetup& setup);

  // Starts a held page: as startPage, but nothing is sent until
  // releaseHeldPage. The rows added are halftoned and kept.
  void startHeldPage(const PageSetup& setup);
  // Sends what startPage sends of a held page, once every row added so far
  // has been halftoned; no further row may be added then.
  void releaseHeldPage();
  // Sends the held page's next row (0, 1, ...; fewer than the rows added),
  // as addLevelRow sends a row, after releaseHeldPage.
  void sendHeldRow();

  // The page's next row as 8-bit grey: setup.width bytes. Rows beyond the
  // page's height, and rows after finishPage, are not printed.
  void addGreyRow(const uint8_t* grey);

  // The row to write the next row's levels into (setup.width levels 0..64,
  // or 0..255 for kPhoto, with kLevelRowMargin bytes behind them); it keeps what was written, so
  // a row printed twice need only be written once.
  uint8_t* levelRow() { return levels_; }
  // Prints the levels in levelRow() as the page's next row.
  void addLevelRow();

  // Prints a row of finished dots as the page's next row, with no
  // halftoning: (setup.width + 7) / 8 bytes, dot x in bit 0x80 >> (x % 8)
  // of byte x / 8, the bits behind the last dot 0. A page takes either dot
  // rows or grey and level rows, never both: the halftoner sees only the
  // rows given to it. Rows beyond the page's height, of a released page and
  // after finishPage are not printed.
  void addDotRow(const uint8_t* dots);

  // Sends every row added so far that has not gone out yet (rows waiting in
  // a band), as finishPage would; nothing for a held page. For a front end
  // that ends a page without finishing it (its picture failed), so that the
  // rows before the failure reach the printer as they always have.
  void sendPendingRows();

  // Ends the page: sends the rows still waiting, makes sure the printer
  // took every row, reports the page finished (unless stopped), ejects it,
  // then sends and ejects each further copy, asking before each whether to
  // stop. stopped: the page ends early (a cancelled job): it is ejected
  // where it stopped and has no copies. A held page is released first if
  // it was not, and ends with the rows sent of it.
  PageEnd finishPage(bool stopped = false);

  // Ends the job, after its last page.
  void finishJob();

  const PrinterModel& model() const { return model_; }
  PrinterChannel& channel() { return channel_; }
  PageEvents& events() { return events_; }

  // Rows of a band: the halftoning threads take this many rows at a time.
  static constexpr int kBandRows = 128;

 private:
  struct Bands;

  // What startPage and startHeldPage share: the page's state and halftoner.
  void preparePage(const PageSetup& setup, bool held);
  // Starts sending the page's rows (the first time, or a copy).
  void beginPass();
  // Sends one halftoned row as the setup asks.
  void sendDots(const uint8_t* dots);
  // Where row `row`'s dots go when the page keeps them (held, or copies).
  uint8_t* pageRow(int row) {
    return pageDots_.data() + static_cast<size_t>(row) * static_cast<size_t>(rowBytes_);
  }
  // The band being filled is full or the page ends: waits for the band in
  // progress and sends its rows, then hands the filled band over.
  void handOverBand();
  // Waits for the band in progress and sends its rows.
  void finishBandInProgress();
  // Sets how many threads share the next bands, from how long the band
  // waited for took and when the caller had filled the next.
  void shareBandsByPace(std::chrono::steady_clock::duration halftoning,
                        std::chrono::steady_clock::time_point filled);
  // Halftones and sends every row that waits in a band.
  void completeBands();
  void sendBandRows(int band);

  const PrinterModel& model_;
  PrinterChannel& channel_;
  PageEvents& events_;
  const int threads_;  // the most threads error diffusion may use, the caller's included
  PageSetup setup_;
  int rowBytes_ = 0;
  int rowsAdded_ = 0;
  // A held page, whether it was released, and the rows of it sent.
  bool held_ = false;
  bool released_ = false;
  int heldRowsSent_ = 0;
  std::unique_ptr<Halftoner> halftoner_;
  // The halftoner again when it halftones the page in bands; else nullptr.
  WavefrontErrorDiffusion* bandHalftoner_ = nullptr;
  // The two bands: one filled by the caller while the other is halftoned.
  std::unique_ptr<Bands> bands_;
  int fillingBand_ = 0;
  bool bandInProgress_ = false;
  // When the page started and the band in progress was handed over, and
  // how many bands were: how fast rows come against how fast bands go.
  using BandClock = std::chrono::steady_clock;
  BandClock::time_point pageStarted_;
  BandClock::time_point bandStarted_;
  int bandsHandedOver_ = 0;
  // The band time before the threads sharing the bands were doubled, until
  // the next band shows whether that paid; and whether their number is
  // settled for the page.
  BandClock::duration halftoningBeforeMore_{};
  bool sharingSettled_ = false;
  // The state of one pass: rows of the vertical offset not sent yet (and
  // whether it has gone), and blank rows held back below the last row with
  // a dot.
  int topRows_ = 0;
  bool topSent_ = false;
  int blankRowsHeld_ = 0;
  // The margin behind the last level lets the halftoners read whole
  // machine words; those bytes are never printed.
  alignas(64) uint8_t levels_[kMaxModelColumns + kLevelRowMargin] = {};
  alignas(64) uint8_t dots_[kMaxModelRowBytes] = {};
  // Stays all zero: the dots of a blank row held back and sent later.
  uint8_t blankDots_[kMaxModelRowBytes] = {};
  uint8_t levelOfByte_[256] = {};
  RowBuffer rowBuffer_;
  // The page's dots, row after row, kept for its copies (only when it has
  // more than one) or while it is held; its room is made once and kept for
  // later pages.
  std::vector<uint8_t> pageDots_;
  bool keepsDots_ = false;
};

}  // namespace kantero
