// SPDX-License-Identifier: Apache-2.0
// The printer channel: the only way the bytes of a job reach the printer.
//
// It drives a Destination through its lifecycle (destination.h): prepare()
// waits for the printer and initialises it; sendBlock() hands one command
// (the data command with its data counts as one) to the printer in one
// call; finishPage() ends a page once its eject has been sent, and
// finishJob() ends the job. The command language is the printer model's
// (printer_model.h): the channel sends no byte of its own.
//
// What happens is reported to the front end's PrinterEvents: the wait, and
// the printer's failures with the destination's name and why in English
// ("/dev/usb/lp0: Permission denied"). Every failure then throws Failure,
// with that reason: an unusable printer with kExitPrinterUnusable, a block
// not taken whole with kExitNotTaken. After a failure nothing more is sent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "printer/destination.h"
#include "printer/printer_events.h"

namespace kantero {

class PrinterChannel {
 public:
  // The pause between readiness attempts, so that the wait does not burn
  // the processor.
  static constexpr int kReadinessPauseMilliseconds = 200;

  // destination and events must outlive the channel.
  PrinterChannel(Destination& destination, PrinterEvents& events,
                 int pauseMilliseconds = kReadinessPauseMilliseconds);
  // A channel that ends with its job not finished (a failure on the way)
  // lets the destination drop or hand on what it holds
  // (Destination::abandon).
  ~PrinterChannel();
  PrinterChannel(const PrinterChannel&) = delete;
  PrinterChannel& operator=(const PrinterChannel&) = delete;

  // Reports the wait, tries the printer until it answers (pausing between
  // attempts; a break ends the run there), reports the end of the wait,
  // then initialises the printer and refuses it when the status is 2
  // (kPrinterUnusable with the number 2). A printer that writes into one of
  // inputs (the files the run reads) is refused the same way before
  // anything is sent, so that printing never destroys its own picture.
  void prepare(const std::vector<std::string>& inputs = {});

  // Sends count bytes as one block; kNotAllOutput when not all were taken.
  void sendBlock(const uint8_t* bytes, int count);

  // Makes sure every block sent so far has really been taken, so that a
  // failure held back by the destination (a full disk under a gathered
  // file) ends the run now, before the page is said to be finished.
  void drain();

  // The page's eject has been sent: the destination finishes the page.
  void finishPage();
  // The last page is finished: the destination finishes the job.
  void finishJob();

 private:
  void pause() const;
  [[noreturn]] void unusable(const std::string& problem);
  [[noreturn]] void notTaken();

  Destination& destination_;
  PrinterEvents& events_;
  int pauseMilliseconds_;
  bool jobOpen_ = false;  // the printer answered and the job is not finished yet
};

}  // namespace kantero
