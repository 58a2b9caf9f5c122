// One CUPS job: every page of a raster stream, halftoned and sent to the
// printer as kantero prints a picture of that size.
//
// The printer is reset once, when the first page header has been read;
// each page then gets a vertical offset for its blank rows at the top, its
// rows (the blank ones at the bottom left out), the page eject, and a PAGE:
// line. A page whose header asks for copies is sent that many times (the
// converters before the filter usually put the copies into the stream
// themselves, and ask for one). Each page starts with a fresh halftoner, so
// error diffusion carries nothing from one page to the next.
#pragma once

#include <csignal>

#include "filter/filter_options.h"
#include "filter/page_copies.h"
#include "filter/raster_input.h"
#include "filter/report.h"
#include "printer/channel.h"

namespace kantero {

enum class JobEnd {
  kPrinted,    // every page of the stream has gone to the printer
  kCancelled,  // stop was raised: the page in progress was ejected where it stopped
};

// input: opened. channel: not prepared yet, over copies. stop: raised by
// SIGTERM (nullptr: never). Throws FilterError for a stream it cannot print
// (a page that is no 8-bit grey, a stream cut off or damaged) and Failure
// for a block the printer did not take; nothing more is sent to the printer
// after either.
JobEnd printJob(RasterInput& input, const FilterOptions& options, PrinterChannel& channel,
                PageCopies& copies, Report& report, const volatile std::sig_atomic_t* stop);

}  // namespace kantero
