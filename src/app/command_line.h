// SPDX-License-Identifier: Apache-2.0
// The command line: short options and one file name, read into a Request,
// what the user asked for.
//
// Options start with '-' or '/', then one letter (either case) and the value
// glued to it; an argument that starts with '/' and holds a second '/' (such
// as /home/me/pic.jpg) is a path, not an option. The options: -p paper 0..6,
// -x width 1..2499, -y height 1..3999, -g density 0..10, -d method 0..4,
// -s formula 0..1, -t test page 0..2, -r 0, -o X[,Y] offsets, -? usage. A
// value is read as "%d" reads it (blanks skipped, a sign, digits, the rest
// ignored) and must lie in its range; any other argument is the file name.
// Options may stand before and after the name, and a repeated option keeps
// its last value. --help and --version, as whole arguments, ask for the
// usage text and the version; --dot-size-calibration, a whole argument
// too, asks for the dot-size calibration page as a -t value would.
#pragma once

#include <string>

#include "common/grey_formula.h"
#include "halftone/halftone_method.h"
#include "page/layout.h"

namespace kantero {

// The hidden calibration pages (-t), and the dot-size calibration page of
// the photo halftone (--dot-size-calibration; -t takes 0..2 only).
enum class TestPage : int16_t {
  kNone = 0,
  kGrid = 1,     // lines every 100 dots over the paper
  kRamp = 2,     // a grey ramp from full ink to no ink
  kDotSize = 3,  // the patches of each dot-size setting, across the paper
};

// What a run is to do beside printing.
enum class Ask {
  kPrint,
  kUsage,    // no arguments, or -?: the usage text, as a run that did not print
  kHelp,     // --help: the usage text, as a run that did what was asked
  kVersion,  // --version: the version line
};

struct Request {
  Ask ask = Ask::kPrint;
  LayoutRequest layout;  // -p, -x, -y, -o
  int densityCurve = 3;  // -g: 1..10 a built-in curve, 0 the picture's density file
  HalftoneMethod halftoneMethod = HalftoneMethod::kKnuth;  // -d
  ColourSpace colourSpace = kNtsc;                         // -s
  TestPage testPage = TestPage::kNone;                     // -t, --dot-size-calibration
  int optionR = 0;                                         // -r, accepted and kept, with no effect
  // Whether the command line named a file at all (an empty name counts).
  bool fileNamed = false;
  std::string fileName;
};

// Reads arguments 1 .. argc-1 in order. At -?, --help or --version (or
// with no arguments) it stops and returns a request that asks for it. Throws Failure with the
// parameter error naming the argument (kExitParameter) at the first bad
// one: an unknown letter, a bad value, a value outside its range or outside
// 16 bits, a second file name, a file name longer than the platform's path
// limit. In the error an -o value shows its commas as blanks, as it is read.
// argv must outlive the request: the layout keeps the -x and -y arguments.
Request readCommandLine(int argc, char** argv);

}  // namespace kantero
