// SPDX-License-Identifier: Apache-2.0
// The tone tables of the photo halftone, and how they are measured.
//
// For one dot size and one table of weights, flat patches are halftoned at
// every target grey v = 0, 1/4, ..., 255 with the photo halftoner itself,
// each patch's weights taken by the share of dots it inks: first by the
// share an ideal printer would need, then twice more by the share the pass
// before measured. From the last pass each patch's printed grey through
// the dot model (a border left out) is forced non-decreasing, and the tone
// table is T(g) = the v that prints g, linear between the targets, with
// T(0) = 0 and T(255) = 255, beside the share inked at T(g).
//
// The build measures the driver's tables so (make_photo_tables); the tool
// that fits the weights (bench/fit_photo_weights) measures the tone of each
// table it tries the same way.
#pragma once

#include <cstdint>
#include <vector>

#include "halftone/dot_model.h"
#include "halftone/photo_halftoner.h"

namespace kantero {

// The tables measured for one dot size.
struct PhotoTone {
  // T(g) in 64ths of a grey step: level g aims at this printed grey.
  uint16_t toneGrey64[256];
  // The share of dots inked at T(g), of kPhotoOne.
  uint16_t inkShare[256];
};

// The plan of every level from the tables: the coverage, and each level's
// wanted darkness and weights.
PhotoPlan planOfTone(const DotCoverage& coverage, const WeightTable& weights,
                     const PhotoTone& tone);

// `rows` rows of `width` dots (1..kMaxHalftoneWidth), packed as a
// halftoner packs them, halftoned by a fresh photo halftoner of `coverage`
// with every level planned as `level`.
std::vector<uint8_t> flatPhotoPatch(const DotCoverage& coverage, const PhotoLevel& level, int width,
                                    int rows);

// Measures the tone tables of the weights for the dot of `coverage`, as
// the top of this file says.
PhotoTone measurePhotoTone(const DotCoverage& coverage, const WeightTable& weights);

}  // namespace kantero
