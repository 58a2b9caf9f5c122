// SPDX-License-Identifier: Apache-2.0
// What the page code reports to the front end that prints, beside the
// printer's own events, and the one thing it asks of it: whether to stop.
// The command line shows the progress line and the end message on its
// screen; the CUPS filter tells CUPS; a printer application writes its job
// log and answers a cancelled job.
#pragma once

#include "printer/printer_events.h"

namespace kantero {

class PageEvents : public PrinterEvents {
 public:
  // A picture page has read `done` of its `total` source rows (reported
  // once per printed row).
  virtual void progress(int done, int total) {
    (void)done;
    (void)total;
  }
  // Every row of the page has been taken by the printer. A picture page
  // reports it before its eject, which follows (and may still fail), as the
  // command line has always shown its end message; a calibration page once
  // it is ejected.
  virtual void pageFinished() {}
  // Asked before each row and before each copy: true ends the page there,
  // with the rows sent so far, ejected (a cancelled job).
  virtual bool stopRequested() { return false; }
};

}  // namespace kantero
