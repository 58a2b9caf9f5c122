// Grey formulas and the LevelTable of every curve.
#include "halftone/grey_levels.h"

#include "common/state.h"
#include "gtest/gtest.h"

namespace kantero {
namespace {

TEST(ToGrey, BothFormulas) {
  struct {
    uint8_t r, g, b, ntsc, hsv;
  } cases[] = {
      {0, 0, 0, 0, 0},     {255, 255, 255, 255, 255}, {255, 0, 0, 77, 85},   {0, 255, 0, 153, 85},
      {0, 0, 255, 26, 85}, {1, 1, 0, 1, 1},           {128, 64, 32, 80, 75},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(greyNtsc(c.r, c.g, c.b), c.ntsc) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    EXPECT_EQ(greyHsv(c.r, c.g, c.b), c.hsv) << int(c.r) << "," << int(c.g) << "," << int(c.b);
  }
}

int16_t levelFor(int16_t curve, int16_t method, int grey) {
  clearState();
  state.run.densityTable = curve;
  state.run.ditherPattern = method;
  buildLevelTable();
  return state.levelTable[grey];
}

TEST(BuildLevelTable, KnownLevels) {
  struct {
    int16_t curve, method;
    int grey;
    int16_t level;
  } cases[] = {
      // Curve 1 of either set is the identity.
      {1, 1, 0, 0},
      {1, 1, 3, 0},
      {1, 1, 4, 1},
      {1, 1, 128, 32},
      {1, 1, 253, 64},
      {1, 4, 254, 64},
      {1, 4, 255, 64},
      // The default, -g3 with an ordered matrix (set A).
      {3, 1, 0, 0},
      {3, 1, 1, 1},
      {3, 1, 51, 15},
      {3, 1, 128, 35},
      {3, 1, 204, 53},
      {3, 1, 255, 64},
      // Curve 3 of set B: black never prints solid.
      {3, 4, 0, 12},
      {3, 3, 128, 38},
      // The lightest curves.
      {10, 4, 0, 35},
      {10, 2, 0, 20},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(levelFor(c.curve, c.method, c.grey), c.level)
        << "curve " << c.curve << " method " << c.method << " grey " << c.grey;
  }
}

TEST(BuildLevelTable, EveryBuiltInTableRisesToWhite) {
  for (int16_t method : {1, 4}) {
    for (int16_t curve = 1; curve <= 10; ++curve) {
      levelFor(curve, method, 0);
      for (int g = 1; g < 256; ++g) ASSERT_GE(state.levelTable[g], state.levelTable[g - 1]);
      for (int g = 253; g < 256; ++g) ASSERT_EQ(state.levelTable[g], 64) << curve << " " << g;
    }
  }
}

TEST(BuildLevelTable, ExternalValuesAreScaledInPlace) {
  clearState();
  state.run.densityTable = 0;
  for (int k = 0; k < 256; ++k) state.levelTable[k] = static_cast<int16_t>(k);
  state.levelTable[255] = 0;
  buildLevelTable();
  for (int k = 0; k < 255; ++k) ASSERT_EQ(state.levelTable[k], k * 65 / 256);
  EXPECT_EQ(state.levelTable[255], 0);  // nothing forces the last entry to white
}

}  // namespace
}  // namespace kantero
