// SPDX-License-Identifier: Apache-2.0
// One run of kantero, from its arguments to its exit code: the whole
// program but for what main sets up around it (the encoding, the signals,
// the printer KANTERO_PRINTER names).
#pragma once

#include <cstdio>

#include "common/screen.h"
#include "printer/channel.h"
#include "printer/destination.h"

namespace kantero {

// Shows the banner, reads the command line and runs the sequence for
// kantero's printer model; the one place where a Failure of the run ends
// it: its message is shown and its exit code returned. argv is argc
// arguments, the program's name first. reasons: where the English lines
// that say why go.
int runKantero(int argc, char** argv, Screen& screen, Destination& printer,
               int pauseMilliseconds = PrinterChannel::kReadinessPauseMilliseconds,
               FILE* reasons = stderr);

}  // namespace kantero
