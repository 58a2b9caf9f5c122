// SPDX-License-Identifier: Apache-2.0
// The conversions going on in this process: every converter program that
// runs and every private folder that lives, so that a front end's break
// handler can end them all at once (endEveryConversion) before the process
// dies. Several threads may convert at once (a printer application prints
// for several printers); each conversion registers what it starts and
// releases it when it has put it right itself.
#pragma once

#include <sys/types.h>

namespace kantero {

// How many conversions may run at once in one process.
constexpr int kMaxLiveConversions = 32;

// Takes a free folder slot and copies pattern (a mkdtemp template, at most
// kPathLimit bytes) into it; returns the slot, or -1 when every slot is
// taken. The slot counts as live from now on: its path is removed by
// endEveryConversion() whatever it holds by then (mkdtemp fills the
// template in place, in folderPath(slot)).
int claimFolder(const char* pattern);
// The slot's path, for mkdtemp to fill in.
char* folderPath(int slot);
// The folder is gone (or was never made): the slot is free again.
void releaseFolder(int slot);

// Records a running converter; returns its slot, or -1 when every slot is
// taken (the converter then still ends with the process: it is started to
// die with it).
int watchConverter(pid_t pid);
// The converter has been waited for.
void releaseConverter(int slot);

// Kills every running converter (and waits for it), and removes every live
// folder with everything in it. Uses only system calls and buffers on the
// stack: safe in a signal handler.
void endEveryConversion();

// Removes the folder at path with everything in it, files and folders
// alike, without following symbolic links out of it. Safe in a signal
// handler. Folders nested deeper than a few dozen levels are left in place.
void removeFolderTree(const char* path);

}  // namespace kantero
