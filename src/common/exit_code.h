// SPDX-License-Identifier: Apache-2.0
// How a run of kantero ends, as its exit status.
#pragma once

namespace kantero {

enum ExitCode : int {
  kExitPrinted = 0,          // the page (or test page) was printed
  kExitAnswered = 0,         // --help or --version was answered
  kExitUsageShown = 1,       // the usage text was shown
  kExitParameter = 2,        // a bad parameter, no or an unfamiliar file name, a picture not opened
  kExitEndedEarly = 3,       // the picture or KNP file ends early or fails to read
  kExitPrinterUnusable = 3,  // the printer reported that it cannot be used
  kExitUnusableFile = 4,     // converter, size, dither, density or KNP file unusable
  kExitNotTaken = 9,         // the printer did not take all bytes of a block
};

}  // namespace kantero
