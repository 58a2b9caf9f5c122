// kantero: prints one picture as a black-and-white halftone on a raster
// printer. main chooses the encoding of the texts, makes breaks clean up,
// finds the printer that KANTERO_PRINTER names and hands over to the run.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/breaks.h"
#include "app/kantero.h"
#include "common/screen.h"
#include "printer/destination.h"

int main(int argc, char** argv) {
  using namespace kantero;
  Screen screen(stdout, localeIsUtf8());
  // A printer that closes its pipe or socket must show as a block not
  // taken, not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  installBreakHandlers();
  std::unique_ptr<Destination> printer = destinationFor(std::getenv("KANTERO_PRINTER"));
  watchPrinter(printer.get());
  const int exitCode = runKantero(argc, argv, screen, *printer);
  watchPrinter(nullptr);
  return exitCode;
}
