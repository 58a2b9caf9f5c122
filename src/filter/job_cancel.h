// SPDX-License-Identifier: Apache-2.0
// How CUPS cancels a job: SIGTERM to each of its filters. The filters of
// this driver stop where they are (the page in progress ejected), so the
// handler raises a flag that their reads and their page loop ask, and tells
// the printer of the job, when there is one, to wait no longer than a
// moment for its last bytes: CUPS's backend may no longer read them.
#pragma once

#include <csignal>

#include "printer/destination.h"

namespace kantero {

// Raised by SIGTERM once watchForCancel() has run.
extern volatile std::sig_atomic_t jobCancelled;

// Installs the SIGTERM handler, without SA_RESTART, so that a read that
// waits for input returns at once; and ignores SIGPIPE, so that a printer
// (or backend) that goes away shows as a block not taken.
void watchForCancel();

// While it lives, a cancel also stops the printer waiting
// (Destination::stopWaiting); a cancel that came before it does so at once.
// One at a time; the printer outlives it.
class PrinterCancelWatch {
 public:
  explicit PrinterCancelWatch(Destination& printer);
  ~PrinterCancelWatch();
  PrinterCancelWatch(const PrinterCancelWatch&) = delete;
  PrinterCancelWatch& operator=(const PrinterCancelWatch&) = delete;
};

}  // namespace kantero
