// SPDX-License-Identifier: Apache-2.0
#include "ipp/picture_job.h"

#include <memory>
#include <optional>
#include <string>

#include "common/grey_formula.h"
#include "halftone/density.h"
#include "ipp/device_destination.h"
#include "ipp/drivers.h"
#include "ipp/job_choices.h"
#include "ipp/job_events.h"
#include "ipp/printer_turn.h"
#include "ipp/printing_mark.h"
#include "ipp/turned_picture.h"
#include "page/converted_page.h"
#include "page/layout.h"
#include "page/page_printer.h"
#include "page/picture_page.h"
#include "picture/converter_runner.h"
#include "picture/knp_picture.h"
#include "printer/channel.h"
#include "printer/models/models.h"

namespace kantero {
namespace {

// The turn orientation-requested asks of a picture; none for portrait and
// none, which print the picture as kantero does.
std::optional<Turn> turnOf(ipp_orient_t orientation) {
  switch (orientation) {
    case IPP_ORIENT_LANDSCAPE: return Turn::kLandscape;
    case IPP_ORIENT_REVERSE_LANDSCAPE: return Turn::kReverseLandscape;
    case IPP_ORIENT_REVERSE_PORTRAIT: return Turn::kReversePortrait;
    default: return std::nullopt;
  }
}

// Writes the converter's own lines (its warnings) to the job's log.
void logConverterLines(pappl_job_t* job, const std::string& lines) {
  size_t at = 0;
  while (at < lines.size()) {
    size_t end = lines.find('\n', at);
    if (end == std::string::npos) end = lines.size();
    if (end > at) {
      papplLogJob(job, PAPPL_LOGLEVEL_WARN, "%s", lines.substr(at, end - at).c_str());
    }
    at = end + 1;
  }
}

// The picture job: converts, lays out and prints; throws the Failure that
// ends it.
class PictureJob {
 public:
  PictureJob(pappl_job_t* job, pappl_device_t* device, const JobChoices& choices,
             ipp_orient_t orientation)
      : job_(job),
        choices_(choices),
        orientation_(orientation),
        events_(job),
        mark_(job),
        destination_(device, job, papplPrinterGetDeviceURI(papplJobGetPrinter(job)),
                     [this] { mark_.set(); }),
        channel_(destination_, events_),
        printer_(std::make_unique<PagePrinter>(kanteroModel(), channel_, events_)) {
    const char* name = papplJobGetName(job);
    destination_.nameJob(name != nullptr ? name : "");
  }

  // path: the job's spooled document.
  void print(const PictureFormat& format, const char* path);

 private:
  // The picture's layout on the job's paper, as kantero lays it out.
  std::unique_ptr<PageLayout> layoutFor(int width, int height) const;
  // Ends the job's page once its rows are read: drops it when the job was
  // cancelled, else ejects it.
  void endPage(const RowsRead& read);

  pappl_job_t* job_;
  JobChoices choices_;
  ipp_orient_t orientation_;
  JobEvents events_;
  PrintingMark mark_;
  DeviceDestination destination_;
  PrinterChannel channel_;
  std::unique_ptr<PagePrinter> printer_;
};

void PictureJob::print(const PictureFormat& format, const char* path) {
  PageSetup setup;
  setup.method = methodOf(choices_.dither);
  setup.levels = levelTableForDriver(choices_.density, setup.method);
  setup.copies = choices_.copies;
  papplLogJob(job_, PAPPL_LOGLEVEL_INFO, "Printing the picture on %s, %s, density %d, %d %s.",
              choices_.medium->name, ditherName(choices_.dither), choices_.density, choices_.copies,
              choices_.copies == 1 ? "copy" : "copies");

  ConversionFolder folder;
  if (const std::optional<Turn> turn = turnOf(orientation_)) {
    // A turned picture is read in the order of the turn, so it is converted
    // whole first.
    printer_->startJob();
    logConverterLines(job_, convertPicture(format, path, folder, kNtsc, ConverterLines::kGathered));
    std::unique_ptr<KnpPicture> picture = KnpPicture::open(folder.knpPath(), kNtsc);
    TurnedPicture turned(*picture, *turn);
    const auto layout = layoutFor(turned.width(), turned.height());
    turned.useLevels(setup.levels.levelOfGrey);
    turned.prepare(*layout);
    setup.placeAs(*layout);
    printer_->startPage(setup);
    const RowsRead read = addPictureRows(turned, *layout, *printer_);
    turned.finish();
    endPage(read);
    return;
  }
  // As it stands, the picture is halftoned as its converter writes it, the
  // way every front end prints a converted picture; the printer hears
  // nothing before the converter has ended well and the picture is known to
  // be readable.
  const HeldConvertedPicture held = holdConvertedPicture(
      format, path, folder, kNtsc, ConverterLines::kGathered,
      [this](int width, int height) { return layoutFor(width, height); }, setup, *printer_);
  logConverterLines(job_, held.lines);
  held.refuseUnreadablePicture();
  printer_->startJob();
  endPage(sendConvertedPicture(held, *printer_));
}

std::unique_ptr<PageLayout> PictureJob::layoutFor(int width, int height) const {
  LayoutRequest request;
  request.paper = choices_.medium->paperIndex;
  return std::make_unique<PageLayout>(layOutPage(request, width, height, kanteroModel()));
}

void PictureJob::endPage(const RowsRead& read) {
  if (read.stopped) {
    // Cancelled: nothing of the page reaches the printer.
    destination_.abandon();
    papplLogJob(job_, PAPPL_LOGLEVEL_INFO, "Cancelled: the picture was not printed.");
    return;
  }
  const PageEnd end = printer_->finishPage();
  printer_->finishJob();
  papplJobSetImpressionsCompleted(job_, 1);
  papplLogJob(job_, PAPPL_LOGLEVEL_INFO, "Printed %d of %d %s.", end.copiesSent, choices_.copies,
              choices_.copies == 1 ? "copy" : "copies");
}

}  // namespace

bool printPicture(pappl_job_t* job, pappl_device_t* device, void* data) {
  const auto* format = static_cast<const PictureFormat*>(data);
  const PrinterDriver* driver = driverOf(papplJobGetPrinter(job));
  if (format == nullptr || driver == nullptr) {
    failJob(job, "the printer has no driver of this application for this picture");
    return false;
  }
  // A job cancelled before it started may have lost its document already.
  const char* path = papplJobGetFilename(job);
  if (papplJobIsCanceled(job)) return true;
  if (path == nullptr) {
    failJob(job, "the job's document is gone from the spool folder");
    return false;
  }
  pappl_pr_options_t* options = papplJobCreatePrintOptions(job, 1, false);
  if (options == nullptr) {
    failJob(job, "cannot work out the options of the job");
    return false;
  }
  const JobChoices choices = choicesOfJob(job, *options, *driver);
  const ipp_orient_t orientation = options->orientation_requested;
  papplJobDeletePrintOptions(options);
  papplJobSetImpressions(job, 1);
  const PrinterTurn turn(job, device);
  if (papplJobIsCanceled(job)) return true;
  try {
    PictureJob(job, turn.device(), choices, orientation).print(*format, path);
  } catch (const Failure& failure) {
    failJob(job, failure);
    return false;
  }
  return true;
}

}  // namespace kantero
