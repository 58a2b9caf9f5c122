// The fixed order of one run, after the command line has been read.
#pragma once

namespace kantero {

// Settles the dither matrix; prints a test page and ends for -t1 or -t2;
// otherwise needs a file name, tells its kind from the extension (a name
// without one gains ".Q0"), loads the user's dither and density tables,
// waits for the printer, and prints the picture: a raw RGB picture through
// its size file, a KNP picture where it lies, any other format through its
// converter into a private temporary folder. Never returns: the run ends
// with exit code 0 after the page, or with the failure's message and code.
[[noreturn]] void runSequence();

}  // namespace kantero
