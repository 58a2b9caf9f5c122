// Running a converter program in a private temporary folder.
//
// A picture in one of the six converter formats is first turned into a KNP
// picture by its converter program (JPG_ZUNO.EXE, TIF_ZUNO.EXE,
// BMP_ZUNO.EXE, GIF_ZUNO.EXE, MAG_ZUNO.EXE, PI_ZUNO.EXE). The KNP picture is
// written into a folder made for this run alone (never a fixed path in a
// shared folder), which is removed when the run ends in any way: success,
// failure, or a break.
#pragma once

#include <cstdint>

namespace kantero {

// Makes the folder "kantero-XXXXXX" in TMP, else TMPDIR, else the current
// folder, and sets tempPath to FOLDER/KANTERO.KNP. False when it cannot.
bool makeTempFolder();

// Removes the temporary file and folder, if one was made. Safe to call
// more than once and from the break handler.
void removeTempFolder();

// Finds the converter program `name` (such as "JPG_ZUNO.EXE") by its exact
// name, first in the folder of the running kantero, then in ../libexec/kantero/
// relative to that folder, then along PATH (an empty entry is the current
// folder), starts it without a shell with the arguments "KANTERO", fileName
// and tempPath and with KANTERO_COLOURSPACE set to the -s value, and waits for
// it. Returns 0 only when it was found, started and exited normally with
// status 0.
int runFormatConverter(const char* name);

// Catches Ctrl-C (and SIGTERM, SIGHUP): stops a running converter, hands on
// what the printer has taken, removes the temporary folder, then ends the
// process by the same signal, as if nothing had caught it. Also makes a
// failure do the same two steps before it ends the run.
void installBreakHandler();

}  // namespace kantero
