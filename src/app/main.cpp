// kantero: prints one picture as a black-and-white halftone on a raster
// printer. The entry clears the state area, shows the banner, reads the
// command line and hands over to the run sequence.
#include <csignal>

#include "app/command_line.h"
#include "app/converter_runner.h"
#include "app/run_sequence.h"
#include "common/messages.h"
#include "common/state.h"

int main(int argc, char** argv) {
  using namespace kantero;
  selectMessageEncoding();
  // A printer that closes its pipe or socket must show as a block not
  // taken, not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  installBreakHandler();
  clearState();
  showLine(MessageId::kBanner);
  readCommandLine(argc, argv);
  runSequence();
}
