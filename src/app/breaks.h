// SPDX-License-Identifier: Apache-2.0
// Breaks: the signals that end a run at once.
//
// Ctrl-C (SIGINT), SIGTERM, SIGHUP and the other signals whose default is
// to end the process end the run at once, with no message and no page
// eject: the process dies by the same signal, as if nothing had caught it.
// Before it dies, the handler stops every running converter and removes
// every private temporary folder with everything in it
// (picture/live_conversions.h), and lets the printer hand on what it holds
// back. While the handler runs, every other handled signal waits, so that
// a second Ctrl-C cannot cut its work short.
#pragma once

#include "printer/destination.h"

namespace kantero {

// Catches the signals. Called once, at the start of the program.
void installBreakHandlers();

// The printer the handler lets hand on what it holds; nullptr for none.
// Set while it exists, cleared before it goes.
void watchPrinter(Destination* destination);

}  // namespace kantero
