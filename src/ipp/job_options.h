// SPDX-License-Identifier: Apache-2.0
// How a job's IPP options choose kantero's halftoning and density.
//
// The halftone (kantero-halftone, one keyword per Dither choice, or auto)
// and the standard options that say what kind of print is wanted choose
// the halftoning method, most specific first:
//
//   1. kantero-halftone given with the job (not auto): that choice;
//   2. else what the job's own print-color-mode, print-quality and
//      print-content-optimize say: bi-level, draft or text print with the
//      plain threshold, high quality or photo with the photo halftone (in
//      that order of precedence; draft and high through ditherOfPrintQuality,
//      as the CUPS driver maps them); normal quality, auto, graphic and
//      text-and-graphic say nothing;
//   3. else the printer's kantero-halftone-default (not auto);
//   4. else what the printer's defaults of those three options say;
//   5. else Knuth's matrix, kantero's own default.
//
// So a client that sends only print-quality (a CUPS driverless queue does)
// gets Threshold, Knuth or Photo for draft, normal and high, and
// the printer's own default halftone holds for normal jobs.
//
// print-darkness (the job's, -100..100, else the printer's default) adds
// to printer-darkness-configured (0..100); the sum, held to 0..100, picks
// one of the printing front ends' ten density curves (the CUPS driver's
// Density, levelTableForDriverDensity): 0..9 the lightest (10), 10..19 the
// next (9), and so on to 90..100, the darkest (1). printer-darkness-configured
// starts at 75, the driver's default Density 3.
#pragma once

#include <optional>
#include <string>

#include "halftone/density.h"
#include "halftone/dither_choice.h"

namespace kantero {

// The keyword that asks for no particular halftone.
inline constexpr const char* kAutoHalftone = "auto";

// The keyword of a choice ("error-diffusion" for ErrorDiffusion).
std::string halftoneKeyword(Dither dither);
// The choice of a keyword; false for "auto" and for what no choice is.
bool halftoneOfKeyword(const char* keyword, Dither* dither);

// What the standard options say of one source (the job or the printer's
// defaults): each is set when that source gives the option.
struct PrintIntent {
  std::optional<std::string> colorMode;  // print-color-mode keyword
  std::optional<int> quality;            // print-quality: 3 draft, 4 normal, 5 high
  std::optional<std::string> content;    // print-content-optimize keyword
};

struct HalftoneRequest {
  std::optional<std::string> halftone;  // the job's kantero-halftone
  PrintIntent job;
  std::string halftoneDefault = kAutoHalftone;  // the printer's kantero-halftone-default
  PrintIntent defaults;
};

Dither ditherFor(const HalftoneRequest& request);

// The density curve, 1 (darkest) .. 10 (lightest).
int densityForDarkness(int printDarkness, int darknessConfigured);

// printer-darkness-configured of a new printer: the middle of the band of
// the driver's default Density.
inline constexpr int kDefaultDarknessConfigured = 75;

}  // namespace kantero
