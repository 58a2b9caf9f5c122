// SPDX-License-Identifier: Apache-2.0
#include "app/breaks.h"

#include <signal.h>

#include <cerrno>

#include "picture/live_conversions.h"

namespace kantero {
namespace {

// The signals whose default action ends the process, but SIGPIPE, which
// kantero ignores (a printer that closes its pipe is a block not taken).
constexpr int kBreakSignals[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,
                                 SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPOLL};

Destination* volatile printer = nullptr;

void onBreak(int signalNumber);

// Gives every signal that onBreak catches its default action back (those
// ignored at the start were never caught, and stay ignored). Safe in a
// signal handler.
void uncatchBreaks() {
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  sigemptyset(&defaults.sa_mask);
  for (int s : kBreakSignals) {
    struct sigaction current {};
    if (sigaction(s, nullptr, &current) == 0 && current.sa_handler == onBreak) {
      sigaction(s, &defaults, nullptr);
    }
  }
}

void onBreak(int signalNumber) {
  const int savedErrno = errno;
  // Whatever comes next ends the process by its default action, once this
  // handler has done its work.
  uncatchBreaks();
  endEveryConversion();
  if (Destination* destination = printer) destination->abandon();
  errno = savedErrno;
  // Delivered when the handler returns and the signals it held come again.
  raise(signalNumber);
}

}  // namespace

// A signal ignored when kantero starts stays ignored, as for a program
// started under nohup, or with SIGXFSZ ignored so that a write beyond the
// file size limit fails instead.
void installBreakHandlers() {
  struct sigaction action {};
  action.sa_handler = onBreak;
  sigemptyset(&action.sa_mask);
  for (int s : kBreakSignals) sigaddset(&action.sa_mask, s);
  action.sa_flags = 0;
  for (int s : kBreakSignals) {
    struct sigaction current {};
    if (sigaction(s, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    sigaction(s, &action, nullptr);
  }
}

void watchPrinter(Destination* destination) { printer = destination; }

}  // namespace kantero
