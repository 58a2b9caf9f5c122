// SPDX-License-Identifier: Apache-2.0
// What every converter program does around its reader.
//
// The printing program starts a converter as
//
//   PROGRAM KANTERO INPUT OUTPUT
//
// and expects a KNP picture file at OUTPUT and exit status 0, or a failure.
// runConverter is the whole main of such a program: it checks the
// arguments, names the program and INPUT for warn() and the error line, and
// runs
//
//   reader -> GreyStage -> OrientStage -> ReduceStage -> KnpWriter
//
// with the grey formula that KANTERO_COLOURSPACE names (grey_stage.h).
//
// Results, as exit status:
//   0  OUTPUT holds the complete KNP picture file; standard error may hold
//      warning lines ("PROGRAM: INPUT: warning: ...").
//   1  the picture could not be converted: one line "PROGRAM: INPUT: reason"
//      on standard error, after any warnings, and no file at OUTPUT (a
//      partly written regular file is removed). A ConvertError gives its own
//      reason, std::bad_alloc "not enough memory to convert this picture",
//      any other exception its what(). An INPUT that is not a regular file
//      (a folder, a device, a FIFO) is refused before the reader runs. When
//      the first bytes of INPUT are the signature of a picture format that
//      another converter reads (signature.h), the reason ends with "; this
//      is a PNG picture" (or the format's name).
//   2  the arguments are not exactly "KANTERO", INPUT and OUTPUT: one usage
//      line on standard error; nothing is read or written.
#pragma once

#include "convert/raster.h"

namespace kantero::convert {

// argc, argv: as main() got them. programName: the name for messages, such
// as "JPG_ZUNO.EXE"; it must outlive the call. reader: the format's reader.
// Returns the exit status for main() to return.
int runConverter(int argc, char** argv, const char* programName, Reader reader);

}  // namespace kantero::convert
