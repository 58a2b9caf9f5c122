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
#include "common/screen.h"
#include "filter/filter_error.h"
#include "filter/filter_options.h"
#include "filter/page_copies.h"
#include "filter/print_job.h"
#include "filter/raster_input.h"
#include "filter/report.h"
#include "printer/channel.h"
#include "printer/destinations/destinations.h"

namespace kantero {
namespace {

volatile std::sig_atomic_t cancelRequested = 0;

void onCancel(int) { cancelRequested = 1; }

// SIGTERM is how CUPS cancels a job. The handler only raises the flag, and
// it is installed without SA_RESTART, so that a read that waits for the
// stream returns at once.
void watchForCancel() {
  struct sigaction action {};
  action.sa_handler = onCancel;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(SIGTERM, &action, nullptr);
  // A printer (or backend) that goes away shows as a block not taken.
  std::signal(SIGPIPE, SIG_IGN);
}

int run(int argc, char** argv, Report& report) {
  if (argc < 6 || argc > 7) {
    std::fprintf(stderr, "Usage: %s job-id user title copies options [file]\n",
                 argc > 0 ? argv[0] : "rastertokantero");
    return 1;
  }
  int fd = STDIN_FILENO;
  if (argc == 7) {
    fd = ::open(argv[6], O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      report.error(std::string("cannot open the raster file ") + argv[6] + ": " +
                   std::strerror(errno));
      return 1;
    }
  }
  const FilterOptions options = readFilterOptions(std::getenv("PPD"), argv[5]);
  for (const std::string& warning : options.warnings) report.warning(warning);

  RasterInput input(fd, &cancelRequested);
  if (!input.open()) {
    if (input.cancelled()) return 0;
    const std::string from = argc == 7 ? argv[6] : "standard input";
    if (input.failed()) {
      report.error("cannot read the raster stream from " + from + ": " + input.reason());
    } else if (input.bytesRead() == 0) {
      report.error("the raster stream on " + from + " is empty");
    } else {
      report.error("the input on " + from + " is no CUPS raster stream");
    }
    return 1;
  }

  // The channel shows kantero's own printer prompt on its screen; the
  // filter's words go to standard error, so that screen goes nowhere.
  FILE* nowhere = std::fopen("/dev/null", "w");
  if (nowhere == nullptr) {
    report.error(std::string("cannot open /dev/null: ") + std::strerror(errno));
    return 1;
  }
  int status = 0;
  {
    Screen screen(nowhere, true);
    std::unique_ptr<Destination> printer = makeStandardOutputDestination();
    PageCopies copies(*printer);
    // The filter says why in its own ERROR: line.
    PrinterChannel channel(copies, screen, 0, nowhere);
    try {
      if (printJob(input, options, channel, copies, report, &cancelRequested) ==
          JobEnd::kCancelled) {
        report.info("the job was cancelled");
      }
    } catch (const FilterError& error) {
      copies.abandon();
      report.error(error.reason());
      status = 1;
    } catch (const Failure&) {
      report.error("the printer did not take all the data: standard output was closed or failed");
      status = 1;
    }
  }
  std::fclose(nowhere);
  if (fd != STDIN_FILENO) ::close(fd);
  return status;
}

}  // namespace
}  // namespace kantero

int main(int argc, char** argv) {
  kantero::watchForCancel();
  kantero::Report report(stderr);
  return kantero::run(argc, argv, report);
}
