// SPDX-License-Identifier: Apache-2.0
// The published table of variable coefficients (src/halftone/
// variable_coefficients.tsv: the interpolated weights of B. Zhou and X.
// Fang, ACM Trans. Graphics 22(3), 2003, after V. Ostromoukhov, SIGGRAPH
// 2001, and their modulation strengths) as weights of the photo halftone,
// the way it first used them: share s and 1 - s take the row of input
// level min(r, 255 - r) for row r = 255 - 255 s, and the threshold's raise
// is half the published strength. bench/fit_photo_weights starts from it;
// bench/quality prints the photo halftone with it beside the fitted one.
#pragma once

#include <string>

#include "halftone/photo_halftoner.h"

namespace kantero::bench {

// Throws std::runtime_error naming the file when it cannot be read or does
// not hold the 128 rows of nine numbers, in order.
WeightTable readPublishedWeights(const std::string& path);

}  // namespace kantero::bench
