#include "app/kantero.h"

#include "app/command_line.h"
#include "app/run_sequence.h"
#include "common/failure.h"

namespace kantero {

int runKantero(int argc, char** argv, Screen& screen, Destination& printer, int pauseMilliseconds) {
  screen.showLine(MessageId::kBanner);
  try {
    const Request request = readCommandLine(argc, argv);
    switch (request.ask) {
      case Ask::kUsage: screen.show(MessageId::kUsage); return kExitUsageShown;
      case Ask::kHelp: screen.show(MessageId::kUsage); return kExitAnswered;
      case Ask::kVersion: screen.write("kantero " KANTERO_VERSION "\n"); return kExitAnswered;
      case Ask::kPrint: break;
    }
    return runSequence(request, printer, screen, pauseMilliseconds);
  } catch (const Failure& failure) {
    failure.show(screen);
    return failure.exitCode();
  }
}

}  // namespace kantero
