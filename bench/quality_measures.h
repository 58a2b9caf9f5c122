// SPDX-License-Identifier: Apache-2.0
// How bench/quality scores a halftone: the dots are rendered through the
// disc model of the printer's dot (halftone/dot_model.h) into the grey that
// paper shows, and that grey is compared with the picture.
#pragma once

#include <vector>

#include "halftone/dot_model.h"
#include "pnm_files.h"

namespace kantero::bench {

// The printed grey of every dot, 0..255 (255 paper white), row after row.
std::vector<double> printedGrey(const DotPicture& dots, const DotCoverage& coverage);

// The mean squared difference, in grey steps squared, between the picture
// and the print after both are blurred by a Gaussian of `sigma` dots (the
// edges repeated outward).
double blurredMse(const GreyPicture& picture, const std::vector<double>& printed, double sigma);

// The mean squared difference after the difference is filtered by the
// contrast sensitivity of the eye of J. L. Mannos and D. J. Sakrison (IEEE
// Trans. Information Theory 20(4), 1974), H(f) = 2.6 (0.0192 + 0.114 f)
// exp(-(0.114 f)^1.1) at f cycles a degree, for a print of `dpi` dots an
// inch seen from `distanceCm`.
double csfMse(const GreyPicture& picture, const std::vector<double>& printed, double dpi,
              double distanceCm);

// The flat sheet's patches (quality_pictures.h) one by one: the printed
// mean of each inside its border, and Ulichney's anisotropy of its dots.
struct FlatScores {
  double printedMean[256];
  // 10 log10 of the mean over the rings of the periodogram of the mean of
  // (variance / mean^2) within each ring, in dB: 0 for dots as even as
  // noise, large where they line up. NaN for a patch without variance.
  double anisotropyDb[256];
};
FlatScores scoreFlats(const DotPicture& sheet, const std::vector<double>& printed);

// The interior of a flat patch that the scores use: kFlatBorder dots left
// out on each side.
constexpr int kFlatBorder = 32;

// Ulichney's anisotropy of a square of side x side dots (1 inked, 0 not,
// their share taken out), as scoreFlats measures a patch: the mean
// periodogram of its four quarters. NaN when no ring has any power.
double anisotropyDb(const std::vector<double>& dots, int side);

// The variance of a square of side x side printed greys after a Gaussian
// blur of `sigma` dots, from its spectrum (the square taken as repeating
// across and down): how much of the print's noise a viewer's blur keeps.
double blurredVariance(const std::vector<double>& grey, int side, double sigma);

// The functions above may be called from several threads at once.

}  // namespace kantero::bench
