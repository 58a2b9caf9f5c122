// SPDX-License-Identifier: Apache-2.0
// kantero: prints one picture as a black-and-white halftone on a raster
// printer. main puts the standard descriptors in order, chooses where and
// in which encoding the texts go, makes breaks clean up, finds the printer
// that KANTERO_PRINTER names and hands over to the run.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/breaks.h"
#include "app/kantero.h"
#include "common/screen.h"
#include "printer/destination.h"

namespace {

// A descriptor 0, 1 or 2 that is closed gets /dev/null, so that no file
// kantero opens (the printer file) takes its number and screen text lands
// in it. A closed standard output that is to carry the printer stream gets
// it for reading only: the printer then sees that it cannot write there,
// rather than sending the page into nothing.
void openClosedStandardDescriptors(bool streamOnStandardOutput) {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    const bool readOnly = fd == STDIN_FILENO || (fd == STDOUT_FILENO && streamOnStandardOutput);
    int null = open("/dev/null", readOnly ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kantero;
  const char* printerVariable = std::getenv("KANTERO_PRINTER");
  openClosedStandardDescriptors(isStandardOutput(printerVariable));
  // When the stream itself goes to standard output, every text goes to
  // standard error.
  Screen screen(isStandardOutput(printerVariable) ? stderr : stdout, localeIsUtf8());
  // A printer that closes its pipe or socket must show as a block not
  // taken, not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  installBreakHandlers();
  std::unique_ptr<Destination> printer = destinationFor(printerVariable);
  watchPrinter(printer.get());
  const int exitCode = runKantero(argc, argv, screen, *printer);
  watchPrinter(nullptr);
  return exitCode;
}
