// SPDX-License-Identifier: Apache-2.0
// The calibration pages, printed without a picture: the two of -t1 and
// -t2, and the dot-size calibration page of the photo halftone.
//
// The grid page prints lines one dot wide every 100 dots over the printable
// area of the paper, as plain (uncompressed) data rows. The ramp page
// prints 96 rows of marks every 100 dots, then a grey ramp of 480 rows from
// full ink to no ink over 1600 dots, halftoned with the chosen method. Each
// is a job of its own: it needs the job started (PagePrinter::startJob),
// ejects the page, ends the job and only then reports the page finished: a
// calibration page counts as printed only once the printer has it all.
#pragma once

#include "halftone/halftoner.h"
#include "page/page_printer.h"
#include "printer/printer_model.h"

namespace kantero {

// paper: one of the printer's model's papers.
void printGridPage(const Paper& paper, PagePrinter& printer);

// halftoner: fresh.
void printRampPage(Halftoner& halftoner, PagePrinter& printer);

// The dot-size calibration page (halftone/dot_size_calibration.h) as one
// page of a started job, through the page printer like any page, its dots
// sent as the page makes them. It is setup.width dots wide and as tall as
// the page makes itself for that width; where setup.height leaves too few
// rows for that, it is as wide as the widest page that fits. The narrowest
// page (480 dots wide) is cut at setup.width and setup.height. setup gives its place, its blank-row
// rules and its copies; its method and levels are not used. Asks before each row whether to stop,
// as a picture page does. The caller finishes the job.
PageEnd printDotSizeCalibrationPage(PageSetup setup, PagePrinter& printer);

}  // namespace kantero
