#include "halftone/grey_levels.h"

namespace kantero {

const DensityCurve kDensityCurves[2][10] = {
    {
        // Set A: Knuth, Spiral and external matrices.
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
        // Set B: Bayer matrix and error diffusion.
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

void buildLevelTable() {
  int16_t* table = state.levelTable;
  const RunSettings& run = state.run;
  if (run.densityTable == 0) {
    for (int i = 0; i < 256; ++i) table[i] = static_cast<int16_t>(table[i] * 65 / 256);
    return;
  }
  int set = run.ditherPattern >= 3 ? 1 : 0;
  const int16_t* k = kDensityCurves[set][run.densityTable - 1].knots;
  for (int s = 0; s < 5; ++s) {
    for (int j = 0; j <= 50; ++j) {
      int16_t corrected = static_cast<int16_t>(((51 - j) * k[s] + j * k[s + 1]) / 51);
      table[51 * s + j] = static_cast<int16_t>(corrected * 65 / 256);
    }
  }
  table[255] = 64;
}

}  // namespace kantero
