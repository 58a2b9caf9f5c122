// The two hidden test pages, for calibration without a picture.
//
// printGridPage prints lines one dot wide every 100 dots over the printable
// area of the chosen paper, as plain (uncompressed) data rows. printRampPage
// prints 96 rows of marks every 100 dots, then a grey ramp of 480 rows from
// full ink to no ink over 1600 dots, halftoned with the chosen method. Each
// readies the printer itself, ejects the page and then shows the end message.
#pragma once

namespace kantero {

void printGridPage();

// For -d0 it first loads the dither file named after fileName, or after
// "KANTERO.DTH" when the command line named no file.
void printRampPage();

}  // namespace kantero
