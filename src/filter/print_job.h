// SPDX-License-Identifier: Apache-2.0
// One CUPS job: every page of a raster stream, halftoned and sent to the
// printer as kantero prints a picture of that size.
//
// The job starts (the printer reset) once the first page header has been
// read; each page then goes through the page printer one dot per raster
// pixel, placed where its header says it lies on the printable area
// (page_placement.h): a vertical offset for its blank rows at the top, its rows (the
// blank ones at the bottom left out), the page eject, and a PAGE: line. A
// page whose header asks for copies is sent that many times, within the
// job's copies and the bound of page_copies.h (the converters before the
// filter usually put the copies into the stream themselves, and ask for
// one). Each page starts with a fresh halftoner, so error diffusion carries
// nothing from one page to the next.
//
// A page counts as printed (its PAGE: line) only once all of its rows have
// been read, also those the printer does not take. A stream cut off or
// damaged inside a page's rows ejects that page where it stopped and ends
// the job; one cut off inside a page header ends it before that page.
#pragma once

#include "filter/filter_options.h"
#include "filter/queue_ppd.h"
#include "filter/raster_input.h"
#include "filter/report.h"
#include "page/page_printer.h"

namespace kantero {

enum class JobEnd {
  kPrinted,    // every page of the stream has gone to the printer
  kCancelled,  // the job was cancelled: the page in progress was ejected where it stopped
};

// input: opened, reading with the same cancel flag that the printer's
// events answer. ppd: the queue's, for the imageable area of each page's
// size. jobCopies: the job's copies (jobCopiesOf). printer: over a channel
// not prepared yet. Throws Failure for a stream it cannot print (a page
// that is no 8-bit grey, a stream cut off or damaged: kRasterBad,
// kRasterEnded, kRasterReadError), after which nothing more is sent than
// the eject of a page begun, and for a block the printer did not take,
// after which nothing more is sent. Once the job is cancelled it ends as
// cancelled, also when the printer then stops taking bytes.
JobEnd printJob(RasterInput& input, const FilterOptions& options, const QueuePpd& ppd,
                int jobCopies, PagePrinter& printer, Report& report);

}  // namespace kantero
