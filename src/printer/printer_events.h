// SPDX-License-Identifier: Apache-2.0
// What the printer channel reports to the front end that prints: the wait
// for the printer and the ways the printer fails. The command line shows
// them on its screen (the prompt, and an English line why on standard
// error); the CUPS filter writes them as the lines CUPS reads; a printer
// application writes them to the job's log and state. Every function has a
// default that does nothing, so that a front end answers only what it
// shows.
#pragma once

#include <string>

namespace kantero {

class PrinterEvents {
 public:
  virtual ~PrinterEvents() = default;

  // The channel starts to wait for the printer (the command line's "please
  // switch the printer on"). Comes once per job, before the first attempt.
  virtual void waitingForPrinter() {}
  // The first attempt found the printer not (yet) there: printer as the
  // user named it, and why in English. Comes at most once per job, however
  // long the wait lasts.
  virtual void printerNotAnswering(const std::string& printer, const std::string& reason) {
    (void)printer;
    (void)reason;
  }
  // The printer answered, or was found unusable: the wait is over.
  virtual void waitOver() {}
  // The printer cannot be used, or did not take a block: why. A Failure
  // follows, which ends the job.
  virtual void printerUnusable(const std::string& printer, const std::string& reason) {
    (void)printer;
    (void)reason;
  }
  virtual void bytesNotTaken(const std::string& printer, const std::string& reason) {
    (void)printer;
    (void)reason;
  }
};

}  // namespace kantero
