#include "filter/print_job.h"

#include <memory>
#include <string>

#include "common/failure.h"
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
  if (input.ended()) {
    if (page == 1) throw damaged("the raster stream holds no page");
    return;
  }
  if (page == 1) throw damaged("the raster stream's first page header is damaged");
  throw damaged("the raster stream is damaged after page " + std::to_string(page - 1) +
                ": what follows is no page header");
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

}  // namespace

JobEnd printJob(RasterInput& input, const FilterOptions& options, const QueuePpd& ppd,
                PagePrinter& printer, Report& report) {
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
    const int copyCount = header.NumCopies > 1 ? static_cast<int>(header.NumCopies) : 1;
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
                (copyCount > 1 ? ", " + std::to_string(copyCount) + " copies" : ""));
    picture.useLevels(setup.levels.levelOfGrey);
    layOutDotForPixel(picture.width(), picture.height(), place.offsetX, place.offsetY, *layout);
    setup.placeAs(*layout);
    setup.copies = copyCount;

    printer.startPage(setup);
    bool stopped = false;
    try {
      stopped = addPictureRows(picture, *layout, printer).stopped;
    } catch (const Failure&) {
      // A read that a cancel interrupted is no damaged stream.
      if (!input.cancelled()) throw;
      stopped = true;
    }
    // A cancelled page is ejected where it stopped, so that the printer
    // does not hold a half page for the next job.
    const PageEnd end = printer.finishPage(stopped);
    if (end.stopped) {
      report.info("the job was cancelled; page " + std::to_string(page) + " was ejected after " +
                  std::to_string(end.rowsAdded) + " rows");
      printer.finishJob();
      return JobEnd::kCancelled;
    }
    report.page(page, copyCount);
    if (skipRestOf(picture, input)) {
      printer.finishJob();
      return JobEnd::kCancelled;
    }
  }
}

}  // namespace kantero
