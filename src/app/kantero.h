// One run of kantero, from its arguments to its exit code: the whole
// program but for what main sets up around it (the encoding, the signals,
// the printer KANTERO_PRINTER names).
#pragma once

#include "common/screen.h"
#include "printer/channel.h"
#include "printer/destination.h"

namespace kantero {

// Shows the banner, reads the command line and runs the sequence; shows a
// failure's message. Returns the run's exit code. argv is argc arguments,
// the program's name first.
int runKantero(int argc, char** argv, Screen& screen, Destination& printer,
               int pauseMilliseconds = PrinterChannel::kReadinessPauseMilliseconds);

}  // namespace kantero
