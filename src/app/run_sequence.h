// SPDX-License-Identifier: Apache-2.0
// The fixed order of one run, after the command line has been read.
#pragma once

#include "app/command_line.h"
#include "common/exit_code.h"
#include "common/screen.h"
#include "page/page_events.h"
#include "printer/destination.h"
#include "printer/printer_model.h"

namespace kantero {

// What a run prints with: the printer model, the printer, the screen, and
// the events the screen answers (screen_events.h).
struct RunTools {
  const PrinterModel& model;
  Destination& printer;
  Screen& screen;
  PageEvents& events;
  int pauseMilliseconds;  // between readiness attempts
};

// Prints what the request asks: a calibration page for -t1 or -t2 (the
// ramp with -d0 first reads the dither file named after the file name, or
// after "KANTERO.DTH" when none was named), or the dot-size calibration
// page across the printable width of the paper (-p); otherwise it needs a file name,
// tells its kind from the extension (a name without one gains ".Q0"),
// reads the user's dither and density files, waits for the printer, and
// prints the picture: a raw RGB picture through its size file, a KNP
// picture where it lies, any other format through its converter into a
// private temporary folder. Returns kExitPrinted after the page, or the
// exit code after a message it showed itself (no file name); throws
// Failure for every other way the run cannot go on.
//
// The printer must not be used by anything else during the run.
ExitCode runSequence(const Request& request, const RunTools& tools);

}  // namespace kantero
