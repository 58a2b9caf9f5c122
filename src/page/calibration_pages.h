// The two calibration pages (-t1, -t2), printed without a picture.
//
// The grid page prints lines one dot wide every 100 dots over the printable
// area of the paper, as plain (uncompressed) data rows. The ramp page
// prints 96 rows of marks every 100 dots, then a grey ramp of 480 rows from
// full ink to no ink over 1600 dots, halftoned with the chosen method. Each
// needs the channel prepared, ejects the page and then shows the end
// message: a calibration page counts as printed only once it is ejected.
#pragma once

#include "common/screen.h"
#include "halftone/halftoner.h"
#include "printer/channel.h"

namespace kantero {

// paper: 0..6.
void printGridPage(int paper, PrinterChannel& channel, Screen& screen);

// halftoner: fresh.
void printRampPage(Halftoner& halftoner, PrinterChannel& channel, Screen& screen);

}  // namespace kantero
