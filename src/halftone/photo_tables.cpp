// SPDX-License-Identifier: Apache-2.0
#include "halftone/photo_tables.h"

#include <algorithm>

namespace kantero {
namespace {

// kWeights[kDotSizeCount], kCoverage[kDotSizeCount] and
// kTone[kDotSizeCount], made by make_photo_tables at build time.
#include "halftone/photo_tables.inc"

}  // namespace

// The enum's value indexes the tables unchecked, so their order must follow that of DotSize.
const WeightTable& photoWeights(DotSize size) { return kWeights[static_cast<int>(size)]; }

const DotCoverage& dotCoverage(DotSize size) { return kCoverage[static_cast<int>(size)]; }

const PhotoTone& photoTone(DotSize size) { return kTone[static_cast<int>(size)]; }

PhotoPlan photoPlan(DotSize size) {
  // Plans all 256 levels anew at each call; nothing is cached.
  return planOfTone(dotCoverage(size), photoWeights(size), photoTone(size));
}

std::unique_ptr<Halftoner> photoHalftoner(DotSize size) {
  return std::make_unique<PhotoHalftoner>(photoPlan(size));
}

LevelTable photoLevelTable(int density) {
  const int step = std::clamp(density, 1, 10) - 3;
  // s = numerator / 20
  const int numerator = step >= 0 ? 2 * step : 3 * step;
  LevelTable table{};
  for (int grey = 0; grey < 256; ++grey) {
    const int shift = numerator * grey * (255 - grey);
    constexpr int kDivisor = 20 * 255;
    // Division truncates toward zero, so half the divisor goes on with the shift's own sign: at
    // density 1, grey 128 has shift -97536, which rounds to -19 and gives level 109.
    const int rounded = (shift >= 0 ? shift + kDivisor / 2 : shift - kDivisor / 2) / kDivisor;
    // Fits a byte: s lies within -0.3..0.7, so no grey moves past 0 or 255.
    table.levelOfGrey[grey] = static_cast<uint8_t>(grey + rounded);
  }
  return table;
}

}  // namespace kantero
