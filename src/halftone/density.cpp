// SPDX-License-Identifier: Apache-2.0
#include "halftone/density.h"

#include "common/dos_text.h"
#include "common/failure.h"
#include "halftone/photo_tables.h"

namespace kantero {

const DensityCurve kDensityCurves[2][10] = {
    {
        // Set A: the user's, Knuth's and the Spiral matrix.
        {{0, 51, 102, 153, 204, 255}},
        {{0, 56, 112, 163, 209, 255}},
        {{3, 60, 115, 165, 210, 255}},
        {{3, 65, 125, 175, 215, 255}},
        {{10, 70, 130, 180, 220, 255}},
        {{20, 75, 130, 180, 220, 255}},
        {{30, 80, 130, 180, 220, 255}},
        {{40, 90, 135, 180, 220, 255}},
        {{50, 95, 140, 185, 220, 255}},
        {{80, 115, 150, 185, 220, 255}},
    },
    {
        // Set B: the Bayer matrix and error diffusion.
        {{0, 51, 102, 153, 204, 255}},
        {{25, 71, 117, 163, 209, 255}},
        {{50, 91, 132, 173, 214, 255}},
        {{70, 105, 145, 185, 220, 255}},
        {{80, 125, 165, 195, 225, 255}},
        {{90, 130, 170, 200, 230, 255}},
        {{100, 140, 180, 210, 235, 255}},
        {{110, 150, 185, 215, 235, 255}},
        {{120, 160, 190, 215, 235, 255}},
        {{140, 170, 195, 215, 235, 255}},
    },
};

const DensityCurve kDriverDensityCurves[10] = {
    {{0, 27, 71, 125, 187, 255}},    // gamma 1.40
    {{0, 38, 86, 139, 196, 255}},    // gamma 1.18
    {{0, 51, 102, 153, 204, 255}},   // the identity
    {{0, 64, 116, 164, 210, 255}},   // gamma 0.86
    {{0, 75, 127, 173, 215, 255}},   // gamma 0.76
    {{0, 87, 138, 181, 220, 255}},   // gamma 0.67
    {{0, 101, 150, 190, 224, 255}},  // gamma 0.58
    {{0, 115, 162, 198, 228, 255}},  // gamma 0.49
    {{0, 131, 174, 206, 232, 255}},  // gamma 0.42
    {{0, 148, 187, 214, 236, 255}},  // gamma 0.34
};

namespace {

uint8_t levelOfCorrectedGrey(int correctedGrey) {
  return static_cast<uint8_t>(correctedGrey * 65 / 256);
}

// The levels of a curve: interpolated between its knots, truncating, then
// scaled to levels; grey 255 is always level 64.
LevelTable levelTableOfKnots(const int16_t (&k)[6]) {
  LevelTable table{};
  for (int s = 0; s < 5; ++s) {
    for (int j = 0; j <= 50; ++j) {
      const int corrected = ((51 - j) * k[s] + j * k[s + 1]) / 51;
      table.levelOfGrey[51 * s + j] = levelOfCorrectedGrey(corrected);
    }
  }
  table.levelOfGrey[255] = 64;
  return table;
}

}  // namespace

LevelTable levelTableForCurve(int curve, HalftoneMethod method) {
  if (method == HalftoneMethod::kPhoto) return photoLevelTable(curve);
  const bool setB = method == HalftoneMethod::kBayer || method == HalftoneMethod::kErrorDiffusion;
  return levelTableOfKnots(kDensityCurves[setB ? 1 : 0][curve - 1].knots);
}

LevelTable levelTableForDriverDensity(int density) {
  return levelTableOfKnots(kDriverDensityCurves[density - 1].knots);
}

LevelTable levelTableForDriver(int density, HalftoneMethod method) {
  if (method == HalftoneMethod::kPhoto) return photoLevelTable(density);
  return levelTableForDriverDensity(density);
}

LevelTable levelTableOfDensities(const int16_t (&correctedGrey)[256]) {
  LevelTable table{};
  for (int i = 0; i < 256; ++i) table.levelOfGrey[i] = levelOfCorrectedGrey(correctedGrey[i]);
  return table;
}

LevelTable readDensityFile(const std::string& path) {
  DosText file;
  if (!file.open(path.c_str())) throw Failure(MessageId::kGammaOpen, kExitUnusableFile);
  int16_t correctedGrey[256];
  for (int16_t& value : correctedGrey) {
    int32_t number = 0;
    if (!file.scanNumber(&number) || number < 0 || number > 255) {
      throw Failure(MessageId::kGammaBad, kExitUnusableFile);
    }
    value = static_cast<int16_t>(number);
  }
  return levelTableOfDensities(correctedGrey);
}

}  // namespace kantero
