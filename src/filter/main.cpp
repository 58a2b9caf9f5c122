// SPDX-License-Identifier: Apache-2.0
// rastertokantero: the CUPS filter of kantero's printer.
//
//   rastertokantero job user title copies options [file]
//
// Reads CUPS raster pages of 8-bit grey from the file or standard input,
// halftones each as kantero would print a picture of that size, and writes
// the printer's byte stream to standard output. Reports on standard error
// in the lines CUPS reads; exits 0 when the job has printed (or was
// cancelled and stopped cleanly), 1 when it could not.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "common/failure.h"
#include "filter/filter_main.h"
#include "filter/filter_options.h"
#include "filter/job_cancel.h"
#include "filter/page_copies.h"
#include "filter/print_job.h"
#include "filter/queue_ppd.h"
#include "filter/raster_input.h"
#include "filter/report.h"
#include "filter/report_events.h"
#include "page/page_printer.h"
#include "printer/channel.h"
#include "printer/destinations/destinations.h"
#include "printer/models/models.h"

namespace kantero {
namespace {

// The raster file named by the last argument, or standard input.
int openRaster(int argc, char** argv) {
  if (argc < 7) return STDIN_FILENO;
  const int fd = ::open(argv[6], O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    throw Failure(
        MessageId::kRasterOpen, kExitParameter,
        std::string("cannot open the raster file ") + argv[6] + ": " + std::strerror(errno));
  }
  return fd;
}

// Why the input is no raster stream to print.
Failure notARasterStream(const RasterInput& input, const std::string& from) {
  if (input.failed()) {
    return Failure(MessageId::kRasterReadError, kExitEndedEarly,
                   "cannot read the raster stream from " + from + ": " + input.reason());
  }
  if (input.bytesRead() == 0) {
    return Failure(MessageId::kRasterBad, kExitUnusableFile,
                   "the raster stream on " + from + " is empty");
  }
  return Failure(MessageId::kRasterBad, kExitUnusableFile,
                 "the input on " + from + " is no CUPS raster stream");
}

// The job, from the input to the end of the printer stream. Throws the
// Failure that ends it early.
void printRaster(int fd, const std::string& from, const FilterOptions& options, const QueuePpd& ppd,
                 int jobCopies, Report& report) {
  RasterInput input(fd, &jobCancelled);
  if (!input.open()) {
    if (input.cancelled()) return;
    throw notARasterStream(input, from);
  }
  std::unique_ptr<Destination> printer = makeStandardOutputDestination();
  const PrinterCancelWatch watch(*printer);
  ReportEvents events(&jobCancelled);
  PrinterChannel channel(*printer, events, 0);
  auto pagePrinter = std::make_unique<PagePrinter>(kanteroModel(), channel, events);
  if (printJob(input, options, ppd, jobCopies, *pagePrinter, report) == JobEnd::kCancelled) {
    report.info("the job was cancelled");
  }
}

// An open raster file, closed when the job ends however it ends (standard
// input stays open).
class RasterFile {
 public:
  RasterFile(int argc, char** argv) : fd_(openRaster(argc, argv)) {}
  ~RasterFile() {
    if (fd_ != STDIN_FILENO) ::close(fd_);
  }
  RasterFile(const RasterFile&) = delete;
  RasterFile& operator=(const RasterFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

void printRasterJob(int argc, char** argv, Report& report) {
  const RasterFile raster(argc, argv);
  const QueuePpd ppd(std::getenv("PPD"));
  const FilterOptions options = readFilterOptions(ppd, argv[5]);
  for (const std::string& warning : options.warnings) report.warning(warning);
  printRaster(raster.fd(), argc == 7 ? argv[6] : "standard input", options, ppd,
              jobCopiesOf(argv[4]), report);
}

}  // namespace
}  // namespace kantero

int main(int argc, char** argv) {
  return kantero::runFilterJob(argc, argv, "rastertokantero", kantero::printRasterJob);
}
