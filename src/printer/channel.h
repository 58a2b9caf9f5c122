// The printer channel: the only part of kantero that reaches the printer.
//
// preparePrinter waits for the printer, initialises and resets it;
// sendBlock hands one command (the data command with its data counts as
// one) to the printer in one call; ejectPage ends the page. Every failure
// ends the run: an unusable printer with exit code 3, a block not taken
// whole with exit code 9. After a failure nothing more is sent.
#pragma once

#include <cstdint>

#include "printer/destination.h"

namespace kantero {

// Shows the prompt "please switch the printer on" once, tries the printer
// until it answers (pausing between attempts; Ctrl-C ends the run there),
// blanks the prompt out, initialises the printer and refuses it when the
// status is 2, then sends the reset 1B 40. The destination is the one
// KANTERO_PRINTER names unless usePrinter() chose another.
void preparePrinter();

// Sends count bytes as one block; ends the run when not all were taken.
void sendBlock(int16_t count, const uint8_t* bytes);

// Sends the page eject 1B 19 52, then lets the destination finish the page.
void ejectPage();

// Makes sure every block sent so far has really been taken, so that a
// failure held back by the destination (a full disk under a gathered file)
// ends the run now, before the page is said to be finished.
void drainPrinter();

// Hands on what the printer has taken so far when the run ends early (a
// failure or a break); safe from a signal handler.
void settlePrinter();

// For tests: the destination to use and the pause between attempts.
void usePrinter(Destination* destination);
void setReadinessPause(int milliseconds);

}  // namespace kantero
