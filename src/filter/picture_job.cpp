// SPDX-License-Identifier: Apache-2.0
#include "filter/picture_job.h"

#include <cups/cups.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "filter/picture_types.h"
#include "halftone/density.h"
#include "page/calibration_pages.h"
#include "page/converted_page.h"

namespace kantero {
namespace {

// The options that place a picture some other way than kantero's layout:
// said and left alone.
constexpr const char* kUnusedPlacements[] = {
    "ppi", "natural-scaling", "position", "orientation-requested", "landscape", "mirror"};

// A whole number in min..max, or false.
bool readNumber(const char* text, int min, int max, int& number) {
  // Receives the address of the first character strtol did not use, which is how the check below
  // tells a whole number from a text that only starts with one.
  char* end = nullptr;
  // strtol reports an overflow through errno but does not clear it on success, so an error left by
  // an earlier call would otherwise refuse a good number.
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  // Empty text leaves end at text, and "50%" leaves it at the percent sign; both are refused.
  // number is not written on failure, so callers keep the default it already holds.
  if (end == text || *end != '\0' || errno != 0 || value < min || value > max) return false;
  number = static_cast<int>(value);
  return true;
}

// The printable area of a sheet of the PPD that is none of the model's
// papers, in dots at dpi, within the printer's widest row and longest page.
Paper paperOfSheet(const SheetArea& sheet, int dpi, const PrinterModel& model) {
  auto dots = [dpi](double points) {
    // Rounds down, so that a partly covered dot does not count: 100 points at 203 dpi are 281.94,
    // giving 281. The small addend keeps a product that floating point leaves just under a whole
    // number from losing a dot.
    return static_cast<int>(std::floor(points * dpi / 72.0 + 1e-6));
  };
  Paper paper{};
  paper.name = "Custom";
  paper.text = "Custom size";
  // Clamped before the narrowing to int16_t; an area without width or height still becomes one
  // dot.
  paper.widthDots =
      static_cast<int16_t>(std::clamp(dots(sheet.right - sheet.left), 1, model.maxColumns));
  paper.heightDots =
      static_cast<int16_t>(std::clamp(dots(sheet.top - sheet.bottom), 1, model.maxRows));
  return paper;
}

// Tries the marked sheet's name among the model's papers first and computes a paper from the
// sheet's edges only when none matches. Without a sheet, or without a marked resolution, the
// model's first entry serves.
Paper paperOfJob(const QueuePpd& ppd, const PrinterModel& model) {
  const std::optional<SheetArea> sheet = ppd.markedSheet();
  if (!sheet) return model.papers[0];
  for (const Paper& paper : model.papers) {
    if (sheet->name == paper.name) return paper;
  }
  const int dpi = ppd.markedResolution() > 0 ? ppd.markedResolution() : model.resolutions[0];
  return paperOfSheet(*sheet, dpi, model);
}

// The converter's lines, each one warning.
void addLines(const std::string& lines, std::vector<std::string>& warnings) {
  size_t at = 0;
  while (at < lines.size()) {
    size_t end = lines.find('\n', at);
    // A last line without a newline ends at the end of the text; at then passes the size and the
    // loop stops.
    if (end == std::string::npos) end = lines.size();
    std::string line = lines.substr(at, end - at);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty()) warnings.push_back(line);
    at = end + 1;
  }
}

}  // namespace

PictureRequest readPictureRequest(QueuePpd& ppd, const char* optionText, const char* copiesText,
                                  const PrinterModel& model, std::vector<std::string>& warnings) {
  cups_option_t* options = nullptr;
  const int count = cupsParseOptions(optionText != nullptr ? optionText : "", 0, &options);
  // Must come before paperOfJob, which reads the sheet and resolution marked here.
  ppd.markJobOptions(count, options);
  PictureRequest request;
  request.paper = paperOfJob(ppd, model);
  if (const char* scaling = cupsGetOption("scaling", count, options)) {
    if (!readNumber(scaling, 1, 100, request.scaling)) {
      warnings.push_back(std::string("scaling=") + scaling +
                         " is no size kantero prints a picture at (1 to 100 % of the size that "
                         "fills the paper); 100 is used");
    }
  }
  for (const char* name : kUnusedPlacements) {
    if (const char* value = cupsGetOption(name, count, options)) {
      warnings.push_back(std::string(name) + "=" + value +
                         " does not apply: kantero lays a picture out itself, filling the "
                         "paper's width or height");
    }
  }
  // The values from cupsGetOption point into this array, so it is freed only after the warnings
  // have copied them.
  cupsFreeOptions(count, options);
  if (copiesText != nullptr && !readNumber(copiesText, 1, 9999, request.copies)) {
    warnings.push_back(std::string("the job asks for ") + copiesText +
                       " copies, which is no number of copies (1 to 9999); 1 is printed");
  }
  return request;
}

PageLayout layOutPicture(const PictureRequest& request, int sourceWidth, int sourceHeight,
                         const PrinterModel& model) {
  // The layout chooses among the model's papers: here there is the one.
  PrinterModel onePaper = model;
  // The span borrows request.paper instead of copying it, so onePaper must not outlive the
  // request.
  onePaper.papers = std::span<const Paper>(&request.paper, 1);
  LayoutRequest layout;
  // The first pass finds the size that fills the paper, the base for the percentage.
  PageLayout fitted = layOutPage(layout, sourceWidth, sourceHeight, onePaper);
  if (request.scaling >= 100) return fitted;
  // Rounds down but never to 0: a fitted width of 576 at 33 % gives 190.
  layout.printWidth = std::max(1, fitted.width * request.scaling / 100);
  const PageLayout scaled = layOutPage(layout, sourceWidth, sourceHeight, onePaper);
  // Centres the width the second pass returned: 190 on a paper of 576 dots starts at 193. The
  // third pass applies this offset.
  layout.offsetX = std::max(0, (request.paper.widthDots - scaled.width) / 2);
  return layOutPage(layout, sourceWidth, sourceHeight, onePaper);
}

const PictureFormat* formatOfDocument(const char* contentType, const char* fileName) {
  // A type that is set decides alone: an unknown one gives nullptr even if the file name would
  // match. A known one is looked up through a made-up name such as "picture.jpg".
  if (contentType != nullptr && *contentType != '\0') {
    const char* extension = extensionOfPictureType(contentType);
    return extension != nullptr ? formatOfFileName((std::string("picture.") + extension).c_str())
                                : nullptr;
  }
  if (fileName == nullptr) return nullptr;
  const PictureFormat* format = formatOfFileName(fileName);
  return format != nullptr && format->kind == InputKind::kConverted ? format : nullptr;
}

PageEnd printPictureJob(const PictureFormat& format, const std::string& picturePath,
                        const PictureRequest& request, const FilterOptions& options,
                        PagePrinter& printer, std::vector<std::string>& warnings) {
  PageSetup setup;
  setup.method = methodOf(options.dither);
  // The levels depend on the method, so it is set first.
  setup.levels = levelTableForDriver(options.density, setup.method);
  setup.dotSize = options.dotSize;
  setup.copies = request.copies;
  // The page is halftoned as the converter writes the picture, and the
  // printer hears nothing before the converter has ended well and the
  // picture is known to be readable, so that one that cannot be read sends
  // nothing at all.
  ConversionFolder folder;
  const HeldConvertedPicture held = holdConvertedPicture(
      format, picturePath, folder, kNtsc, ConverterLines::kGathered,
      [&](int width, int height) {
        // The layout needs the picture's size in pixels, so it is made in this callback.
        return std::make_unique<PageLayout>(layOutPicture(request, width, height, printer.model()));
      },
      setup, printer);
  // Added before the check that may throw, so that the caller's list has the lines even then.
  addLines(held.lines, warnings);
  held.refuseUnreadablePicture();
  printer.startJob();
  const RowsRead rows = sendConvertedPicture(held, printer);
  const PageEnd end = printer.finishPage(rows.stopped);
  printer.finishJob();
  return end;
}

// Takes only the paper from the request; its scaling and copies are not used.
PageEnd printCalibrationJob(const PictureRequest& request, PagePrinter& printer) {
  PageSetup setup;
  setup.width = request.paper.widthDots;
  setup.height = request.paper.heightDots;
  setup.skipTopBlankRows = true;
  setup.leaveOutBottomBlankRows = true;
  printer.startJob();
  const PageEnd end = printDotSizeCalibrationPage(setup, printer);
  printer.finishJob();
  return end;
}

}  // namespace kantero
