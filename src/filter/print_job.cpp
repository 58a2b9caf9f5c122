// SPDX-License-Identifier: Apache-2.0
#include "filter/print_job.h"

#include <memory>
#include <string>

#include "common/failure.h"
#include "filter/page_copies.h"
#include "filter/page_placement.h"
#include "filter/raster_page.h"
#include "halftone/density.h"
#include "page/calibration_pages.h"
#include "page/layout.h"
#include "page/picture_page.h"

namespace kantero {
namespace {

std::string dotsText(unsigned width, unsigned height) {
  return std::to_string(width) + " x " + std::to_string(height) + " dots";
}

void warnAboutCuts(const cups_page_header2_t& header, int page, const PrinterModel& model,
                   Report& report) {
  const unsigned columns = static_cast<unsigned>(model.maxColumns);
  const unsigned rows = static_cast<unsigned>(model.maxRows);
  if (header.cupsWidth > columns) {
    report.warning("page " + std::to_string(page) + " is " + std::to_string(header.cupsWidth) +
                   " dots wide; the printer takes " + std::to_string(columns) + ", so the right " +
                   std::to_string(header.cupsWidth - columns) + " dots are left out");
  }
  if (header.cupsHeight > rows) {
    report.warning("page " + std::to_string(page) + " is " + std::to_string(header.cupsHeight) +
                   " rows tall; the printer takes " + std::to_string(rows) + ", so the bottom " +
                   std::to_string(header.cupsHeight - rows) + " rows are left out");
  }
}

Failure damaged(const std::string& reason) {
  return Failure(MessageId::kRasterBad, kExitUnusableFile, reason);
}

// Why there is no next page header, when the stream does not simply end
// after a page: nothing when it does.
void refuseMissingHeader(const RasterInput& input, int page) {
  if (input.failed()) {
    throw Failure(MessageId::kRasterReadError, kExitEndedEarly,
                  "cannot read the raster stream: " + input.reason());
  }
  if (input.endedInsideHeader()) {
    throw Failure(MessageId::kRasterEnded, kExitEndedEarly,
                  "the raster stream is cut off inside the header of page " + std::to_string(page) +
                      (page > 1 ? ", which is not printed" : ""));
  }
  if (input.ended()) {
    if (page == 1) throw damaged("the raster stream holds no page");
    return;
  }
  if (page == 1) throw damaged("the raster stream's first page header is damaged");
  throw damaged("the raster stream is damaged after page " + std::to_string(page - 1) +
                ": what follows is no page header");
}

// A failure of the raster stream (cut off, damaged, unreadable) rather
// than of the printer.
bool isStreamFailure(const Failure& failure) {
  return failure.message() == MessageId::kRasterEnded ||
         failure.message() == MessageId::kRasterReadError;
}

// Reads past the rest of the page. True when a cancel interrupted the read;
// any other failure passes through.
bool skipRestOf(RasterPage& picture, const RasterInput& input) {
  try {
    picture.skipRest();
  } catch (const Failure&) {
    if (!input.cancelled()) throw;
    return true;
  }
  return false;
}

// The dot-size calibration page in place of the job's first page, as wide
// as that page (and no taller), its blank rows left out as a page's are.
// True when the job was cancelled while it printed.
bool printCalibrationInstead(const RasterPage& firstPage, PagePrinter& printer, Report& report) {
  PageSetup setup;
  setup.width = firstPage.width();
  setup.height = firstPage.height();
  setup.skipTopBlankRows = true;
  setup.leaveOutBottomBlankRows = true;
  report.info("printing the dot-size calibration page in place of the job's pages, " +
              dotsText(static_cast<unsigned>(setup.width), static_cast<unsigned>(setup.height)) +
              " at most");
  const PageEnd end = printDotSizeCalibrationPage(setup, printer);
  if (end.stopped) {
    report.info("the job was cancelled; the calibration page was ejected after " +
                std::to_string(end.rowsAdded) + " rows");
    return true;
  }
  report.page(1, 1);
  return false;
}

// The page's rows, then the rows of it that the printer does not take, so
// that the stream stands at the next header and a page cut off anywhere
// is known before it counts as printed. Returns true when a cancel stopped
// it. A damaged stream ejects the page where it stopped, so that the
// printer holds no half page for the next job, and throws its Failure; a
// failure of the printer passes through.
bool addRasterRows(RasterInput& input, RasterPage& picture, const PageLayout& layout,
                   PagePrinter& printer) {
  try {
    if (addPictureRows(picture, layout, printer).stopped) return true;
    picture.skipRest();
    return false;
  } catch (const Failure& failure) {
    // A read that a cancel interrupted is no damaged stream.
    if (input.cancelled()) return true;
    if (!isStreamFailure(failure)) throw;
    try {
      printer.finishPage(true);
    } catch (const Failure&) {
      // The printer failed too: the stream's failure is the one to tell.
    }
    throw;
  }
}

JobEnd printPages(RasterInput& input, const FilterOptions& options, const QueuePpd& ppd,
                  int jobCopies, PagePrinter& printer, Report& report) {
  const PrinterModel& model = printer.model();
  PageSetup setup;
  setup.method = methodOf(options.dither);
  setup.levels = levelTableForDriver(options.density, setup.method);
  setup.dotSize = options.dotSize;
  setup.skipTopBlankRows = true;
  setup.leaveOutBottomBlankRows = true;
  // The layout's maps are large: one serves every page of the job.
  auto layout = std::make_unique<PageLayout>();

  cups_page_header2_t header;
  for (int page = 1;; ++page) {
    if (!input.nextHeader(header)) {
      if (input.cancelled()) return JobEnd::kCancelled;
      refuseMissingHeader(input, page);
      printer.finishJob();
      return JobEnd::kPrinted;
    }
    const std::string refusal = refusalOfHeader(header);
    if (!refusal.empty())
      throw damaged("cannot print page " + std::to_string(page) + ": " + refusal);
    if (page == 1) printer.startJob();
    warnAboutCuts(header, page, model, report);

    RasterPage picture(input, header, page, model.maxColumns, model.maxRows);
    if (options.dotSizeCalibration) {
      if (page == 1 && printCalibrationInstead(picture, printer, report)) {
        printer.finishJob();
        return JobEnd::kCancelled;
      }
      if (skipRestOf(picture, input)) {
        printer.finishJob();
        return JobEnd::kCancelled;
      }
      continue;
    }
    const PageCopies copies =
        copiesOfPage(header, page, jobCopies, picture.width(), picture.height());
    if (!copies.warning.empty()) report.warning(copies.warning);
    const PagePlacement place = placementOf(
        header, ppd.sheet(header.cupsPageSizeName, header.PageSize[0], header.PageSize[1]),
        picture.width(), picture.height(), model.maxColumns, model.maxRows);
    const bool moved = place.offsetX > 0 || place.offsetY > 0;
    report.info("printing page " + std::to_string(page) + ", " +
                dotsText(header.cupsWidth, header.cupsHeight) + " at " +
                std::to_string(header.HWResolution[0]) + " dpi, " +
                (moved ? std::to_string(place.offsetX) + " dots in and " +
                             std::to_string(place.offsetY) + " rows down, "
                       : "") +
                methodText(options) + ", density " + std::to_string(options.density) +
                (copies.count > 1 ? ", " + std::to_string(copies.count) + " copies" : ""));
    picture.useLevels(setup.levels.levelOfGrey);
    layOutDotForPixel(picture.width(), picture.height(), place.offsetX, place.offsetY, *layout);
    setup.placeAs(*layout);
    setup.copies = copies.count;

    printer.startPage(setup);
    const bool stopped = addRasterRows(input, picture, *layout, printer);
    // A cancelled page is ejected where it stopped, so that the printer
    // does not hold a half page for the next job.
    const PageEnd end = printer.finishPage(stopped);
    if (end.stopped) {
      report.info("the job was cancelled; page " + std::to_string(page) + " was ejected after " +
                  std::to_string(end.rowsAdded) + " rows");
      printer.finishJob();
      return JobEnd::kCancelled;
    }
    report.page(page, end.copiesSent);
  }
}

}  // namespace

JobEnd printJob(RasterInput& input, const FilterOptions& options, const QueuePpd& ppd,
                int jobCopies, PagePrinter& printer, Report& report) {
  try {
    return printPages(input, options, ppd, jobCopies, printer, report);
  } catch (const Failure&) {
    // Once the job is cancelled, a printer that stops taking the last
    // bytes (it is not read any more) ends it as cancelled too.
    if (input.cancelled()) return JobEnd::kCancelled;
    throw;
  }
}

}  // namespace kantero
