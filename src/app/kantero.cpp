// SPDX-License-Identifier: Apache-2.0
#include "app/kantero.h"

#include "app/command_line.h"
#include "app/run_sequence.h"
#include "app/screen_events.h"
#include "common/failure.h"
#include "printer/models/models.h"

namespace kantero {

int runKantero(int argc, char** argv, Screen& screen, Destination& printer, int pauseMilliseconds,
               FILE* reasons) {
  screen.showLine(MessageId::kBanner);
  ScreenEvents events(screen, reasons);
  try {
    const Request request = readCommandLine(argc, argv);
    switch (request.ask) {
      case Ask::kUsage: screen.show(MessageId::kUsage); return kExitUsageShown;
      case Ask::kHelp: screen.show(MessageId::kUsage); return kExitAnswered;
      case Ask::kVersion: screen.write("kantero " KANTERO_VERSION "\n"); return kExitAnswered;
      case Ask::kPrint: break;
    }
    return runSequence(request, {kanteroModel(), printer, screen, events, pauseMilliseconds});
  } catch (const Failure& failure) {
    screen.showFailure(failure);
    return failure.exitCode();
  }
}

}  // namespace kantero
