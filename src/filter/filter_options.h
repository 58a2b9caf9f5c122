// SPDX-License-Identifier: Apache-2.0
// The choices a job prints with: the halftoning method, the density curve,
// the printer's dot size (for the photo halftone) and whether the job
// prints the dot-size calibration page instead of its pages, as the queue's
// PPD offers them (kantero.drv).
//
// The PPD's defaults never arrive among the job's options, so they are read
// from the queue's PPD itself; the options the job gives (argv[5],
// "Dither=Bayer Density=5") override them. The halftoning method is, in
// this order: the Dither the job names; the print quality the job asks
// for (cupsPrintQuality, which CUPS sets from IPP's print-quality, or
// print-quality itself), through ditherOfPrintQuality; the queue's default
// Dither when its administrator changed it from Knuth; the quality of the
// queue's default cupsPrintQuality.
#pragma once

#include <string>
#include <vector>

#include "filter/queue_ppd.h"
#include "halftone/density.h"
#include "halftone/dither_choice.h"
#include "halftone/dot_model.h"

namespace kantero {

struct FilterOptions {
  Dither dither = Dither::kKnuth;       // the driver's default
  int density = kDefaultDriverDensity;  // 1..10, the driver's density curves
  DotSize dotSize = kDefaultDotSize;    // DotSize: the printer's dot, for Photo
  bool dotSizeCalibration = false;      // DotSizeCalibration: the page instead of the job's
  // Lines for the job's log: a PPD that cannot be read, a value that is no
  // choice of the printer (the default is kept then).
  std::vector<std::string> warnings;
};

// The halftoning for the job's log: the Dither's name, and for Photo the
// dot size it prints for ("Photo for a dot of 1.41 x pitch").
std::string methodText(const FilterOptions& options);

// ppd: the queue's (perhaps none). optionText: the job's options as CUPS
// passes them, may be empty. Never fails: what cannot be used becomes a
// warning.
FilterOptions readFilterOptions(const QueuePpd& ppd, const char* optionText);

}  // namespace kantero
