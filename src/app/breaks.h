// Breaks: the signals that end a run at once.
//
// Ctrl-C (SIGINT), SIGTERM, SIGHUP and the other signals whose default is
// to end the process end the run at once, with no message and no page
// eject: the process dies by the same signal, as if nothing had caught it.
// Before it dies, the handler stops a running converter, lets the printer
// hand on what it holds back, and removes the run's private temporary
// folder with everything in it. While the handler runs, every other
// handled signal waits, so that a second Ctrl-C cannot cut its work short.
//
// What the handler puts right is told to it by the owners of those things,
// which set it while they exist and clear it before they go.
#pragma once

#include <sys/types.h>

#include "printer/destination.h"

namespace kantero {

// Catches the signals. Called once, at the start of the program.
void installBreakHandlers();

// Gives the signals the handler catches, and SIGPIPE, their default action
// back, for a child that is to run another program (a converter); signals
// ignored when kantero started stay ignored.
void restoreBreakDefaults();

// Makes the handled signals wait (block = true) or come again (false), so
// that a child can be started and recorded without a break in between.
void holdBreaks(bool block);

// The running converter; 0 for none.
void watchConverter(pid_t pid);
// The private temporary folder; nullptr for none. The path is copied.
void watchTempFolder(const char* path);
// The printer; nullptr for none.
void watchPrinter(Destination* destination);

// Removes the folder at path with everything in it, files and folders
// alike, without following symbolic links out of it. Safe in a signal
// handler: it uses only system calls and buffers on the stack. Folders
// nested deeper than a few dozen levels are left in place.
void removeFolderTree(const char* path);

}  // namespace kantero
