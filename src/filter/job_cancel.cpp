// SPDX-License-Identifier: Apache-2.0
#include "filter/job_cancel.h"

#include <cerrno>

namespace kantero {

volatile std::sig_atomic_t jobCancelled = 0;

namespace {

// The printer while a PrinterCancelWatch holds it, for the handler.
Destination* volatile printerOfJob = nullptr;

void onCancel(int) {
  // The interrupted code may be about to read errno after a failed call, so the handler leaves it
  // as found.
  const int savedErrno = errno;
  jobCancelled = 1;
  if (Destination* printer = printerOfJob) printer->stopWaiting();
  errno = savedErrno;
}

}  // namespace

void watchForCancel() {
  struct sigaction action {};
  action.sa_handler = onCancel;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(SIGTERM, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

PrinterCancelWatch::PrinterCancelWatch(Destination& printer) {
  // Set before the flag is tested: a SIGTERM between the two lines then reaches the printer
  // through the handler, where the opposite order could miss it.
  printerOfJob = &printer;
  if (jobCancelled != 0) printer.stopWaiting();
}

PrinterCancelWatch::~PrinterCancelWatch() { printerOfJob = nullptr; }

}  // namespace kantero
