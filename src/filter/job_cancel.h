// How CUPS cancels a job: SIGTERM to each of its filters. The filters of
// this driver stop where they are (the page in progress ejected), so the
// handler only raises a flag that their reads and their page loop ask.
#pragma once

#include <csignal>

namespace kantero {

// Raised by SIGTERM once watchForCancel() has run.
extern volatile std::sig_atomic_t jobCancelled;

// Installs the SIGTERM handler, without SA_RESTART, so that a read that
// waits for input returns at once; and ignores SIGPIPE, so that a printer
// (or backend) that goes away shows as a block not taken.
void watchForCancel();

}  // namespace kantero
