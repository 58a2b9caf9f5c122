// SPDX-License-Identifier: Apache-2.0
// The photo halftone as the driver uses it: the tables the build measured
// (make_photo_tables), the halftoner of a dot size, and the level table that
// brings a picture's grey values to it.
//
// For each dot size the build read the fitted weights (photo_weights.tsv)
// and measured the tone tables of those weights (photo_tone.h): T(g), the
// target that prints grey g through the dot model, and the share of dots
// inked at T(g), by which the weights are chosen.
#pragma once

#include <cstdint>
#include <memory>

#include "halftone/density.h"
#include "halftone/dot_model.h"
#include "halftone/halftoner.h"
#include "halftone/photo_halftoner.h"
#include "halftone/photo_tone.h"

namespace kantero {

// The weights of `size` (photo_weights.tsv) as the build read them.
const WeightTable& photoWeights(DotSize size);

// The tone tables the build measured for `size`.
const PhotoTone& photoTone(DotSize size);

// The halftoner's plan for `size`: its coverage table, and each level's
// wanted darkness and weights from photoTone(size) and photoWeights(size).
PhotoPlan photoPlan(DotSize size);

// The photo halftoner for a printer whose dot is `size`, in its starting
// state. It takes the levels of photoLevelTable, 0..255, not those of
// levelTableForCurve.
std::unique_ptr<Halftoner> photoHalftoner(DotSize size);

// The levels of the photo halftoner for density `density` (1..10, as the
// driver's Density option): level = the printed grey the page asks for.
// Density 3, the default, prints every grey as it is (level g for grey g);
// each step below makes the page darker and each step above lighter, by
// g + s * g * (255 - g) / 255 (rounded) with s = (density - 3) / 10 for
// lighter densities and (density - 3) * 3 / 20 for darker ones, so that
// black and white stay as they are and no two greys change order.
// Throws nothing; a density outside 1..10 counts as the nearest one.
LevelTable photoLevelTable(int density);

}  // namespace kantero
