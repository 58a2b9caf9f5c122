// SPDX-License-Identifier: Apache-2.0
// kanterofit: the driver's pre-filter for PDF documents.
//
//   kanterofit job user title copies options [file]
//
// Fits the pages of a PDF that are larger than the printable area of the
// job's paper into it, by running CUPS's pdftopdf with print-scaling=auto-fit
// onto a custom sheet as large as that area, or passes the document
// through unchanged when the job lays its pages out itself
// (document_fit.h). The PDF goes to standard output either way; CUPS's own
// pdftopdf then applies the job's options (page ranges, copies, n-up).
// Exits 0, or 1 with an ERROR: line when the document cannot be read or
// written.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/descriptor_io.h"
#include "filter/document_fit.h"
#include "filter/queue_ppd.h"
#include "filter/report.h"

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

// CUPS's pdftopdf: in the folder of CUPS's filters, which CUPS names to its
// filters in $CUPS_SERVERBIN, else where this build's CUPS keeps it.
std::string pdftopdfPath() {
  const char* serverBin = std::getenv("CUPS_SERVERBIN");
  if (serverBin == nullptr || *serverBin == '\0') serverBin = KANTERO_CUPS_SERVERBIN;
  return std::string(serverBin) + "/filter/pdftopdf";
}

// Copies the document to standard output as it is. 0, or 1 after an
// ERROR: line.
int passThrough(int argc, char** argv, Report& report) {
  int fd = STDIN_FILENO;
  if (argc == 7) {
    fd = ::open(argv[6], O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      report.error(std::string("cannot open the document ") + argv[6] + ": " +
                   std::strerror(errno));
      return 1;
    }
  }
  char buffer[1 << 16];
  ssize_t n;
  while ((n = readOnce(fd, buffer, sizeof buffer)) > 0) {
    const Transfer written = writeFully(STDOUT_FILENO, buffer, static_cast<size_t>(n));
    if (written.error != 0) {
      report.error(std::string("cannot pass the document on: ") + std::strerror(written.error));
      return 1;
    }
  }
  const int readError = n < 0 ? errno : 0;
  if (fd != STDIN_FILENO) ::close(fd);
  if (readError != 0) {
    report.error(std::string("cannot read the document: ") + std::strerror(readError));
    return 1;
  }
  return 0;
}

int run(int argc, char** argv, Report& report) {
  if (argc < 6 || argc > 7) {
    std::fprintf(stderr, "Usage: %s job-id user title copies options [file]\n",
                 argc > 0 ? argv[0] : "kanterofit");
    return 1;
  }
  QueuePpd ppd(std::getenv("PPD"));
  const FitDecision decision = decideFit(ppd, argv[5], std::getenv("CONTENT_TYPE"));
  if (!decision.fit) {
    report.debug("kanterofit: the document is printed as CUPS lays it out: " + decision.reason);
    return passThrough(argc, argv, report);
  }
  report.info("fitting the pages larger than the printable area (" +
              std::to_string(decision.width) + " x " + std::to_string(decision.height) +
              " points) into it");
  std::string program = pdftopdfPath();
  std::string options = decision.pdftopdfOptions;
  char copies[] = "1";
  char* arguments[] = {
      argv[0], argv[1], argv[2], argv[3], copies, options.data(), argc == 7 ? argv[6] : nullptr,
      nullptr};
  execv(program.c_str(), arguments);
  report.warning("cannot run " + program + " (" + std::strerror(errno) +
                 "): the document is printed without fitting");
  return passThrough(argc, argv, report);
}

}  // namespace
}  // namespace kantero

int main(int argc, char** argv) {
  // A closed output is a failed write, not the end of the process.
  std::signal(SIGPIPE, SIG_IGN);
  kantero::Report report(stderr);
  return kantero::run(argc, argv, report);
}
