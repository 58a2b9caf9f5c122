// SPDX-License-Identifier: Apache-2.0
// The halftoning choices that the printing front ends offer by name: the
// CUPS driver's Dither option (kantero.drv) and a printer application's
// halftone attribute. Each names one halftoning method; the page prints
// with that method's halftoner and density curves.
#pragma once

#include "halftone/halftone_method.h"

namespace kantero {

enum class Dither { kKnuth, kSpiral, kBayer, kErrorDiffusion, kPhoto, kThreshold };

// Every choice, in the order the driver lists them.
constexpr Dither kDitherChoices[] = {Dither::kKnuth,          Dither::kSpiral, Dither::kBayer,
                                     Dither::kErrorDiffusion, Dither::kPhoto,  Dither::kThreshold};

// The name of the choice as the driver has it ("ErrorDiffusion").
const char* ditherName(Dither dither);

// The choice of that name, compared without regard to case; false (and
// *dither as it was) when no choice has that name.
bool ditherOfName(const char* name, Dither* dither);

// The print qualities a client may ask for instead of a halftoning choice:
// IPP's print-quality (3, 4, 5) and the CUPS driver's cupsPrintQuality
// option (Draft, Normal, High), which CUPS sets from it. Draft prints the
// plain threshold (quick, black and white), Normal Knuth's matrix (the
// driver's default), High the photo halftone (photographs: the picture's
// own tone on paper, for the printer's dot size).
enum class PrintQuality { kDraft = 3, kNormal = 4, kHigh = 5 };

// The halftoning choice of a print quality.
Dither ditherOfPrintQuality(PrintQuality quality);

// The quality of a cupsPrintQuality choice ("Draft", "Normal", "High", in
// any case) or of an IPP print-quality number ("3", "4", "5"); false (and
// *quality as it was) for anything else.
bool printQualityOfName(const char* name, PrintQuality* quality);

// How the page is halftoned for `dither`: Knuth, Spiral and Bayer are the
// ordered methods of those matrices, ErrorDiffusion is error diffusion,
// Photo the photo halftone (photo_tables.h), Threshold the plain threshold.
HalftoneMethod methodOf(Dither dither);

}  // namespace kantero
