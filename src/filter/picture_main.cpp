// SPDX-License-Identifier: Apache-2.0
// picturetokantero: the CUPS filter that prints a picture document through
// kantero's own picture path.
//
//   picturetokantero job user title copies options [file]
//
// Takes a picture of a format kantero reads (its MIME type in $CONTENT_TYPE,
// else the file name's extension), from the file or standard input, and
// writes the printer's byte stream to standard output: the same bytes as
// kantero prints for the file with the same paper, halftoning and density
// (picture_job.h), or the photo halftone (Dither=Photo) of that layout.
// DotSizeCalibration=True prints the dot-size calibration page on the
// job's paper in place of the picture. Reports on standard error in the lines CUPS reads;
// exits 0 when the page has printed (or the job was cancelled and stopped
// cleanly), 1 with an ERROR: line when it could not, having sent nothing
// of a picture it cannot read.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/descriptor_io.h"
#include "common/failure.h"
#include "filter/filter_main.h"
#include "filter/filter_options.h"
#include "filter/job_cancel.h"
#include "filter/picture_job.h"
#include "filter/queue_ppd.h"
#include "filter/report.h"
#include "filter/report_events.h"
#include "page/page_printer.h"
#include "picture/converter_runner.h"
#include "printer/channel.h"
#include "printer/destinations/destinations.h"
#include "printer/models/models.h"

// libcups 2.4's cupsMarkOptions builds the PPD's cache for the job's IPP
// options (media, print-quality) and leaks 16 bytes of it, once per
// process. In a sanitizer build the sanitizers ask for these: stacks
// unwound in full (libcups keeps no frame pointers, so a quick unwinding
// stops inside it), the leak to pass over, which is not the filter's, and
// nothing said of it on standard error, which CUPS reads. Other builds
// never call them.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:_ppdCacheCreateWithPPD\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

namespace kantero {
namespace {

// The installed converters live off everyone's PATH, and the filter runs
// from CUPS's folder of filters, not beside them: the folders where the
// install puts them go first on the PATH the converter runner searches.
void findConvertersInTheirFolder() {
  const char* path = std::getenv("PATH");
  std::string searched = KANTERO_CONVERTER_DIRS;
  if (path != nullptr && *path != '\0') searched += std::string(":") + path;
  setenv("PATH", searched.c_str(), 1);
}

// A document that comes on standard input, kept in a private folder for
// the converter, which reads a file.
class SpooledDocument {
 public:
  explicit SpooledDocument(const char* extension)
      : path_(folder_.knpPath().substr(0, folder_.knpPath().rfind('/')) + "/document." +
              extension) {}

  // Copies standard input into the file; throws Failure when it cannot.
  // A cancel stops the copy where it is (the job then sends nothing): a
  // read that waits for the input returns when the signal comes.
  const std::string& fromStandardInput() {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) fail("cannot make " + path_, errno);
    char buffer[1 << 16];
    int readError = 0;
    while (jobCancelled == 0) {
      const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        readError = errno;
        break;
      }
      const Transfer written = writeFully(fd, buffer, static_cast<size_t>(n));
      if (written.error != 0) {
        ::close(fd);
        fail("cannot write " + path_, written.error);
      }
    }
    if (::close(fd) != 0 && readError == 0) fail("cannot write " + path_, errno);
    if (readError != 0) fail("cannot read the picture from standard input", readError);
    return path_;
  }

 private:
  [[noreturn]] static void fail(const std::string& what, int error) {
    throw Failure(MessageId::kTempOpen, kExitParameter, what + ": " + std::strerror(error));
  }

  ConversionFolder folder_;
  std::string path_;
};

std::string describe(const PictureRequest& request, const FilterOptions& options) {
  return std::string("printing the picture on ") + request.paper.text + " (" +
         std::to_string(request.paper.widthDots) + " x " +
         std::to_string(request.paper.heightDots) + " dots), " + methodText(options) +
         ", density " + std::to_string(options.density) +
         (request.scaling < 100 ? ", at " + std::to_string(request.scaling) + " %" : "") +
         (request.copies > 1 ? ", " + std::to_string(request.copies) + " copies" : "");
}

// DotSizeCalibration=True: the dot-size calibration page on the job's
// paper in place of the picture, which is neither read nor converted.
void printCalibrationInstead(char** argv, QueuePpd& ppd, const FilterOptions& options,
                             Report& report) {
  for (const std::string& warning : options.warnings) report.warning(warning);
  const PrinterModel& model = kanteroModel();
  std::vector<std::string> warnings;
  const PictureRequest request = readPictureRequest(ppd, argv[5], argv[4], model, warnings);
  for (const std::string& warning : warnings) report.warning(warning);
  std::unique_ptr<Destination> printer = makeStandardOutputDestination();
  ReportEvents events(&jobCancelled);
  PrinterChannel channel(*printer, events, 0);
  auto pagePrinter = std::make_unique<PagePrinter>(model, channel, events);
  report.info(std::string("printing the dot-size calibration page in place of the picture, on ") +
              request.paper.text + " (" + std::to_string(request.paper.widthDots) + " x " +
              std::to_string(request.paper.heightDots) + " dots at most)");
  const PageEnd end = printCalibrationJob(request, *pagePrinter);
  if (end.stopped) {
    report.info("the job was cancelled; the calibration page was ejected after " +
                std::to_string(end.rowsAdded) + " rows");
    return;
  }
  report.page(1, 1);
}

// The job, from the document to the end of the printer stream. Throws the
// Failure that ends it early.
void printDocument(int argc, char** argv, Report& report) {
  findConvertersInTheirFolder();
  QueuePpd ppd(std::getenv("PPD"));
  const FilterOptions options = readFilterOptions(ppd, argv[5]);
  if (options.dotSizeCalibration) {
    printCalibrationInstead(argv, ppd, options, report);
    return;
  }
  const char* contentType = std::getenv("CONTENT_TYPE");
  const char* fileName = argc == 7 ? argv[6] : nullptr;
  const PictureFormat* format = formatOfDocument(contentType, fileName);
  if (format == nullptr) {
    throw Failure(MessageId::kUnknownFormat, kExitParameter,
                  std::string("the document is ") +
                      (contentType != nullptr && *contentType != '\0'
                           ? std::string("of the type ") + contentType
                           : std::string("named ") + (fileName != nullptr ? fileName : "nothing")) +
                      ", which is no picture kantero reads");
  }
  for (const std::string& warning : options.warnings) report.warning(warning);
  const PrinterModel& model = kanteroModel();
  std::vector<std::string> warnings;
  const PictureRequest request = readPictureRequest(ppd, argv[5], argv[4], model, warnings);
  for (const std::string& warning : warnings) report.warning(warning);
  warnings.clear();

  std::unique_ptr<SpooledDocument> spooled;
  std::string picture = fileName != nullptr ? fileName : "";
  if (fileName == nullptr) {
    spooled = std::make_unique<SpooledDocument>(format->extension);
    picture = spooled->fromStandardInput();
  }
  if (jobCancelled != 0) {
    report.info("the job was cancelled before its picture was printed");
    return;
  }
  std::unique_ptr<Destination> printer = makeStandardOutputDestination();
  const PrinterCancelWatch watch(*printer);
  ReportEvents events(&jobCancelled);
  PrinterChannel channel(*printer, events, 0);
  auto pagePrinter = std::make_unique<PagePrinter>(model, channel, events);
  report.info(describe(request, options));
  PageEnd end;
  try {
    end = printPictureJob(*format, picture, request, options, *pagePrinter, warnings);
  } catch (const Failure&) {
    // Once the job is cancelled, a printer that stops taking the last
    // bytes (it is not read any more) ends it as cancelled too.
    if (jobCancelled == 0) throw;
    report.info("the job was cancelled");
    return;
  }
  for (const std::string& warning : warnings) report.warning(warning);
  if (end.stopped) {
    report.info("the job was cancelled; the page was ejected after " +
                std::to_string(end.rowsAdded) + " rows");
    return;
  }
  report.page(1, end.copiesSent);
}

}  // namespace
}  // namespace kantero

int main(int argc, char** argv) {
  return kantero::runFilterJob(argc, argv, "picturetokantero", kantero::printDocument);
}
