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
#include "filter/filter_options.h"
#include "filter/page_copies.h"
#include "filter/print_job.h"
#include "filter/raster_input.h"
#include "filter/report.h"
#include "filter/report_events.h"
#include "page/page_printer.h"
#include "printer/channel.h"
#include "printer/destinations/destinations.h"
#include "printer/models/models.h"

namespace kantero {
namespace {

volatile std::sig_atomic_t cancelRequested = 0;
// The printer while the job has one, for the handler.
Destination* volatile printerOfJob = nullptr;

void onCancel(int) {
  const int savedErrno = errno;
  cancelRequested = 1;
  if (Destination* printer = printerOfJob) printer->stopWaiting();
  errno = savedErrno;
}

// SIGTERM is how CUPS cancels a job. The handler raises the flag, which
// the job looks at between rows, and tells the printer to wait no longer
// than a moment for the last bytes (the eject of the page it stopped),
// since CUPS's backend may no longer read them. It is installed without
// SA_RESTART, so that a read that waits for the stream returns at once.
void watchForCancel() {
  struct sigaction action {};
  action.sa_handler = onCancel;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(SIGTERM, &action, nullptr);
  // A printer (or backend) that goes away shows as a block not taken.
  std::signal(SIGPIPE, SIG_IGN);
}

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
void printRaster(int fd, const std::string& from, const FilterOptions& options, int jobCopies,
                 Report& report) {
  RasterInput input(fd, &cancelRequested);
  if (!input.open()) {
    if (input.cancelled()) return;
    throw notARasterStream(input, from);
  }
  std::unique_ptr<Destination> printer = makeStandardOutputDestination();
  // Watched while it lives; a cancel that came before it asks already.
  struct Watch {
    explicit Watch(Destination* printer) {
      printerOfJob = printer;
      if (cancelRequested != 0) printer->stopWaiting();
    }
    ~Watch() { printerOfJob = nullptr; }
  } watch(printer.get());
  ReportEvents events(&cancelRequested);
  PrinterChannel channel(*printer, events, 0);
  auto pagePrinter = std::make_unique<PagePrinter>(kanteroModel(), channel, events);
  if (printJob(input, options, jobCopies, *pagePrinter, report) == JobEnd::kCancelled) {
    report.info("the job was cancelled");
  }
}

int run(int argc, char** argv, Report& report) {
  if (argc < 6 || argc > 7) {
    std::fprintf(stderr, "Usage: %s job-id user title copies options [file]\n",
                 argc > 0 ? argv[0] : "rastertokantero");
    return 1;
  }
  int fd = STDIN_FILENO;
  // The one place where a failure of the job becomes its ending: an ERROR:
  // line that says why, and status 1.
  try {
    fd = openRaster(argc, argv);
    const FilterOptions options = readFilterOptions(std::getenv("PPD"), argv[5]);
    for (const std::string& warning : options.warnings) report.warning(warning);
    printRaster(fd, argc == 7 ? argv[6] : "standard input", options, jobCopiesOf(argv[4]), report);
  } catch (const Failure& failure) {
    report.error(failure.reason());
    if (fd != STDIN_FILENO) ::close(fd);
    return 1;
  }
  if (fd != STDIN_FILENO) ::close(fd);
  return 0;
}

}  // namespace
}  // namespace kantero

int main(int argc, char** argv) {
  kantero::watchForCancel();
  kantero::Report report(stderr);
  return kantero::run(argc, argv, report);
}
