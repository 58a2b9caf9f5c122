#include "filter/print_job.h"

#include <memory>
#include <string>

#include "common/page_limits.h"
#include "filter/filter_error.h"
#include "filter/raster_page.h"
#include "halftone/density.h"
#include "halftone/dither_matrix.h"
#include "halftone/halftoner.h"
#include "page/layout.h"
#include "page/print_page.h"

namespace kantero {
namespace {

// Ordered dithering with the middle level everywhere inks exactly the dots
// of level 32 and below: a plain threshold.
DitherMatrix thresholdMatrix() {
  DitherMatrix matrix;
  matrix.fill(32);
  return matrix;
}

std::string dotsText(unsigned width, unsigned height) {
  return std::to_string(width) + " x " + std::to_string(height) + " dots";
}

void warnAboutCuts(const cups_page_header2_t& header, int page, Report& report) {
  if (header.cupsWidth > static_cast<unsigned>(kMaxColumns)) {
    report.warning("page " + std::to_string(page) + " is " + std::to_string(header.cupsWidth) +
                   " dots wide; the printer takes " + std::to_string(kMaxColumns) +
                   ", so the right " + std::to_string(header.cupsWidth - kMaxColumns) +
                   " dots are left out");
  }
  if (header.cupsHeight > static_cast<unsigned>(kMaxRows)) {
    report.warning("page " + std::to_string(page) + " is " + std::to_string(header.cupsHeight) +
                   " rows tall; the printer takes " + std::to_string(kMaxRows) +
                   ", so the bottom " + std::to_string(header.cupsHeight - kMaxRows) +
                   " rows are left out");
  }
}

}  // namespace

JobEnd printJob(RasterInput& input, const FilterOptions& options, PrinterChannel& channel,
                PageCopies& copies, Report& report, const volatile std::sig_atomic_t* stop) {
  const HalftoneMethod method = methodOf(options.dither);
  const LevelTable levels = levelTableForCurve(options.density, method);
  const DitherMatrix matrix = thresholdMatrix();
  // The page loop's buffers and the layout's maps are large: one of each
  // serves every page of the job.
  auto pagePrinter = std::make_unique<PagePrinter>();
  auto layout = std::make_unique<PageLayout>();

  cups_page_header2_t header;
  for (int page = 1;; ++page) {
    if (!input.nextHeader(header)) {
      if (input.cancelled()) return JobEnd::kCancelled;
      if (input.failed()) throw FilterError("cannot read the raster stream: " + input.reason());
      if (input.ended()) {
        if (page == 1) throw FilterError("the raster stream holds no page");
        return JobEnd::kPrinted;
      }
      if (page == 1) throw FilterError("the raster stream's first page header is damaged");
      throw FilterError("the raster stream is damaged after page " + std::to_string(page - 1) +
                        ": what follows is no page header");
    }
    const std::string refusal = refusalOfHeader(header);
    if (!refusal.empty()) {
      throw FilterError("cannot print page " + std::to_string(page) + ": " + refusal);
    }
    if (page == 1) channel.prepare();
    warnAboutCuts(header, page, report);

    RasterPage picture(input, header, page);
    report.info("printing page " + std::to_string(page) + ", " +
                dotsText(header.cupsWidth, header.cupsHeight) + " at " +
                std::to_string(header.HWResolution[0]) + " dpi, " + ditherName(options.dither) +
                ", density " + std::to_string(options.density) +
                (header.NumCopies > 1 ? ", " + std::to_string(header.NumCopies) + " copies" : ""));
    picture.useLevels(levels.levelOfGrey);
    LayoutRequest request;
    request.printWidth = picture.width();
    request.offsetX = 0;
    request.offsetY = 0;
    *layout = layOutPage(request, picture.width(), picture.height());

    std::unique_ptr<Halftoner> halftoner = halftonerFor(method, matrix);
    RowSending sending;
    sending.skipTopBlankRows = true;
    sending.leaveOutBottomBlankRows = true;
    sending.stop = stop;
    const int copyCount = header.NumCopies > 1 ? static_cast<int>(header.NumCopies) : 1;
    if (copyCount > 1) copies.startRecording();
    RowsSent sent;
    try {
      sent = pagePrinter->sendRows(picture, *layout, *halftoner, channel, sending);
    } catch (const FilterError&) {
      // A read that a cancel interrupted is no damaged stream.
      if (!input.cancelled()) throw;
      sent.stopped = true;
    }
    copies.stopRecording();
    // A cancelled page is ejected where it stopped, so that the printer
    // does not hold a half page for the next job.
    channel.ejectPage();
    for (int copy = 2; copy <= copyCount && !sent.stopped; ++copy) {
      if (stop != nullptr && *stop != 0) {
        sent.stopped = true;
        break;
      }
      copies.sendAgain(channel);
      channel.ejectPage();
    }
    if (sent.stopped) {
      report.info("the job was cancelled; page " + std::to_string(page) + " was ejected after " +
                  std::to_string(sent.rowsDone) + " rows");
      return JobEnd::kCancelled;
    }
    report.page(page, copyCount);
    try {
      picture.skipRest();
    } catch (const FilterError&) {
      if (!input.cancelled()) throw;
      return JobEnd::kCancelled;
    }
  }
}

}  // namespace kantero
