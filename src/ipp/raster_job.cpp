// SPDX-License-Identifier: Apache-2.0
#include "ipp/raster_job.h"

#include <cstring>
#include <memory>
#include <string>

#include "halftone/density.h"
#include "ipp/device_destination.h"
#include "ipp/drivers.h"
#include "ipp/job_choices.h"
#include "ipp/job_events.h"
#include "ipp/printer_turn.h"
#include "ipp/printing_mark.h"
#include "page/page_printer.h"
#include "printer/channel.h"
#include "printer/models/models.h"

namespace kantero {
namespace {

// Narrower pages are not watched for packed rows: their tail is too short
// to tell anything.
constexpr unsigned kNarrowestWatchedPage = 64;

std::string pageText(unsigned page) { return "page " + std::to_string(page); }

// Why a page of this header cannot be printed by driver; "" when it can.
std::string refusalOfPage(const cups_page_header2_t& header, unsigned page,
                          const PrinterDriver& driver) {
  const bool grey = header.cupsColorSpace == CUPS_CSPACE_W ||
                    header.cupsColorSpace == CUPS_CSPACE_SW ||
                    header.cupsColorSpace == CUPS_CSPACE_K;
  if (!grey || header.cupsBitsPerColor != 8 || header.cupsBitsPerPixel != 8) {
    return pageText(page) + " is not 8-bit grey (" + std::to_string(header.cupsBitsPerPixel) +
           " bits per pixel); this printer takes 8-bit grey pages (sgray_8) only";
  }
  const int dpi = driver.dpi;
  if (header.HWResolution[0] != static_cast<unsigned>(dpi) ||
      header.HWResolution[1] != static_cast<unsigned>(dpi)) {
    return pageText(page) + " is at " + std::to_string(header.HWResolution[0]) + "x" +
           std::to_string(header.HWResolution[1]) + " dpi; this printer prints at " +
           std::to_string(dpi) + " dpi only";
  }
  return "";
}

// One raster job: its choices, its printer and the page under way.
class RasterJob {
 public:
  RasterJob(pappl_job_t* job, const pappl_pr_options_t& options, pappl_device_t* device,
            const PrinterDriver& driver)
      : turn_(job, device),
        job_(job),
        driver_(driver),
        choices_(choicesOfJob(job, options, driver)),
        events_(job),
        mark_(job),
        destination_(turn_.device(), job, papplPrinterGetDeviceURI(papplJobGetPrinter(job)),
                     [this] { mark_.set(); }),
        channel_(destination_, events_),
        printer_(kanteroModel(), channel_, events_) {
    const char* name = papplJobGetName(job);
    destination_.nameJob(name != nullptr ? name : "");
  }

  bool startPage(const cups_page_header2_t& header, unsigned page);
  void addLine(unsigned y, const unsigned char* line);
  bool endPage(unsigned page);
  bool end();

 private:
  bool fail(const std::string& reason) {
    destination_.abandon();
    failed_ = true;
    failJob(job_, reason);
    return false;
  }

  PrinterTurn turn_;  // first in, last out: it outlasts every use of the device
  pappl_job_t* job_;
  const PrinterDriver& driver_;
  JobChoices choices_;
  JobEvents events_;
  PrintingMark mark_;
  DeviceDestination destination_;
  PrinterChannel channel_;
  PagePrinter printer_;
  PrintWindow window_;
  PackedPageWatch packedWatch_;
  unsigned pagesStarted_ = 0;
  bool cancelled_ = false;
  bool failed_ = false;
};

bool RasterJob::startPage(const cups_page_header2_t& header, unsigned page) {
  pagesStarted_ = page;
  const std::string refusal = refusalOfPage(header, page, driver_);
  if (!refusal.empty()) return fail("cannot print " + refusal);

  const Medium* medium = driver_.media.matchingPage(header.cupsWidth, header.cupsHeight);
  if (medium == nullptr) medium = choices_.medium;
  window_ = printWindow(header.cupsWidth, header.cupsHeight, *medium->paper, kanteroModel());

  PageSetup setup;
  setup.method = methodOf(choices_.dither);
  setup.levels = levelTableForDriver(choices_.density, setup.method);
  setup.inkAt255 = header.cupsColorSpace == CUPS_CSPACE_K;
  setup.width = window_.width;
  setup.height = window_.height;
  setup.skipTopBlankRows = true;
  setup.leaveOutBottomBlankRows = true;
  setup.copies = choices_.copies;
  papplLogJob(job_, PAPPL_LOGLEVEL_INFO,
              "Printing %s, %ux%u dots on %s, %dx%d dots from (%d, %d), %s, density %d, %d %s.",
              pageText(page).c_str(), header.cupsWidth, header.cupsHeight, medium->name,
              window_.width, window_.height, window_.left, window_.top, ditherName(choices_.dither),
              choices_.density, choices_.copies, choices_.copies == 1 ? "copy" : "copies");
  try {
    if (page == 1) printer_.startJob();
    printer_.startPage(setup);
  } catch (const Failure& failure) {
    return fail(failure.reason());
  }
  packedWatch_.startPage(header.cupsWidth);
  return true;
}

void RasterJob::addLine(unsigned y, const unsigned char* line) {
  // After a cancel PAPPL pads the page out with white rows: they are not
  // the client's and are left out.
  if (failed_ || cancelled_ || papplJobIsCanceled(job_)) {
    cancelled_ = cancelled_ || papplJobIsCanceled(job_);
    return;
  }
  packedWatch_.watchRow(line);
  const int row = static_cast<int>(y) - window_.top;
  if (row < 0 || row >= window_.height) return;
  printer_.addGreyRow(line + window_.left);
}

bool RasterJob::endPage(unsigned page) {
  if (failed_) return false;
  if (cancelled_ || papplJobIsCanceled(job_)) {
    // The page is dropped whole; the pages before it went out whole.
    destination_.abandon();
    cancelled_ = true;
    papplLogJob(job_, PAPPL_LOGLEVEL_INFO, "Cancelled: %s was not printed.",
                pageText(page).c_str());
    return true;
  }
  if (packedWatch_.looksPacked()) {
    return fail("cannot print " + pageText(page) +
                ": it came as 1-bit black (black_1), which this printer does not take; it "
                "takes 8-bit grey pages (sgray_8) only");
  }
  try {
    const PageEnd end = printer_.finishPage();
    if (end.stopped) cancelled_ = true;
  } catch (const Failure& failure) {
    return fail(failure.reason());
  }
  return true;
}

bool RasterJob::end() {
  if (failed_) return false;
  const pappl_jreason_t reasons = papplJobGetReasons(job_);
  const unsigned page = pagesStarted_ + 1;
  if ((reasons & PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR) != 0) {
    fail("cannot print " + pageText(page) +
         ": it is in colour; this printer takes 8-bit grey pages (sgray_8) only");
    return false;
  }
  if ((reasons & PAPPL_JREASON_DOCUMENT_FORMAT_ERROR) != 0) {
    fail("cannot print " + pageText(page) +
         ": the raster stream is damaged there, or the page is not 8-bit grey");
    return false;
  }
  // A cancelled job has ended already: its last page was dropped.
  if (cancelled_) return true;
  try {
    if (pagesStarted_ > 0) printer_.finishJob();
  } catch (const Failure& failure) {
    return fail(failure.reason());
  }
  return true;
}

RasterJob* rasterJobOf(pappl_job_t* job) { return static_cast<RasterJob*>(papplJobGetData(job)); }

}  // namespace

void PackedPageWatch::startPage(unsigned width) {
  width_ = width;
  packedBytes_ = (width + 7) / 8;
  tailAlwaysWhite_ = width >= kNarrowestWatchedPage;
  frontInked_ = false;
}

void PackedPageWatch::watchRow(const unsigned char* row) {
  if (!tailAlwaysWhite_) return;
  for (unsigned x = packedBytes_; x < width_; ++x) {
    if (row[x] != 255) {
      tailAlwaysWhite_ = false;
      return;
    }
  }
  if (frontInked_) return;
  for (unsigned x = 0; x < packedBytes_; ++x) {
    if (row[x] != 255) {
      frontInked_ = true;
      return;
    }
  }
}

bool startRasterJob(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device) {
  const PrinterDriver* driver = driverOf(papplJobGetPrinter(job));
  if (driver == nullptr) {
    failJob(job, "the printer has no driver of this application");
    return false;
  }
  papplJobSetData(job, new RasterJob(job, *options, device, *driver));
  return true;
}

bool startRasterPage(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device,
                     unsigned page) {
  (void)device;
  return rasterJobOf(job)->startPage(options->header, page);
}

bool writeRasterLine(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device,
                     unsigned y, const unsigned char* line) {
  (void)options;
  (void)device;
  rasterJobOf(job)->addLine(y, line);
  return true;
}

bool endRasterPage(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device,
                   unsigned page) {
  (void)options;
  (void)device;
  return rasterJobOf(job)->endPage(page);
}

bool endRasterJob(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device) {
  (void)options;
  (void)device;
  std::unique_ptr<RasterJob> rasterJob(rasterJobOf(job));
  papplJobSetData(job, nullptr);
  return rasterJob->end();
}

}  // namespace kantero
