// The one way a run ends early.
//
// A failure is a message and an exit code. fail() shows the message, removes
// the run's private temporary folder if one was made, and ends the process
// with the code; nothing more is sent to the printer and no page is ejected.
// Exit codes: 1 usage shown, 2 bad parameter or input that cannot be opened,
// 3 input ends early or the printer is unusable, 4 converter, table or KNP
// file unusable, 9 the printer did not take a block.
#pragma once

#include "common/messages.h"

namespace kantero {

enum ExitCode : int {
  kExitPrinted = 0,
  kExitUsage = 1,
  kExitParameter = 2,
  kExitEndedEarly = 3,       // picture or KNP file ends early or fails to read
  kExitPrinterUnusable = 3,  // the printer reported unusable
  kExitUnusableFile = 4,     // converter, size, dither, density or KNP file unusable
  kExitNotTaken = 9,
};

// Shows the message followed by a line end, then ends the run.
[[noreturn]] void fail(MessageId id, int exitCode);
// Shows the message, whose "%s" becomes text (the message carries its own
// line end), then ends the run.
[[noreturn]] void failWithText(MessageId id, const char* text, int exitCode);
// Shows the message, whose "%d" becomes number, then ends the run.
[[noreturn]] void failWithNumber(MessageId id, int number, int exitCode);
// Ends the run with the code after whatever has been shown already.
[[noreturn]] void endRun(int exitCode);

// Adds a step that endRun takes before the process ends, in the order
// added: writing out what the printer has taken, removing the temporary
// folder. At most four.
void addCleanup(void (*cleanup)());

#ifdef KANTERO_FUZZING
// Fuzz builds only, so that one process can try input after input: once
// set, endRun calls hook(exitCode) after its cleanups in place of ending
// the process. The hook must not return; it throws, and the fuzz target
// catches what it throws. nullptr restores the normal end.
void setRunEndHook(void (*hook)(int exitCode));
#endif

}  // namespace kantero
