// SPDX-License-Identifier: Apache-2.0
// The tables the photo halftone is built from: the fitted weights as the
// build read them, the tone tables it measured, the plan of a level and the
// level tables of the densities.
#include "halftone/photo_tables.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "gtest/gtest.h"

namespace kantero {
namespace {

// Rows typed from the fitted table (photo_weights.tsv) for each dot size:
// the build read every column into its place, and the weights to the next
// dot and behind below leave the dot below the rest.
TEST(PhotoTables, WeightsAreThoseOfTheDataFile) {
  struct Row {
    int size, row, ahead, behindBelow, noise;
  };
  const Row rows[] = {
      // ROWS
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.size) + " row " + std::to_string(row.row));
    const PhotoWeights& w = photoWeights(static_cast<DotSize>(row.size))[row.row];
    EXPECT_EQ(w.ahead, row.ahead);
    EXPECT_EQ(w.behindBelow, row.behindBelow);
    EXPECT_EQ(w.noise, row.noise);
  }
  for (int s = 0; s < kDotSizeCount; ++s) {
    for (const PhotoWeights& w : photoWeights(static_cast<DotSize>(s)))
      ASSERT_LE(w.ahead + w.behindBelow, kWeightOne) << s;
  }
}

// Black and white print as they are, and a lighter grey never asks for a
// darker target than a darker grey.
TEST(PhotoTables, ToneTablesRunFromBlackToWhiteWithoutTurningBack) {
  for (int s = 0; s < kDotSizeCount; ++s) {
    const PhotoTone& tone = photoTone(static_cast<DotSize>(s));
    EXPECT_EQ(tone.toneGrey64[0], 0) << s;
    EXPECT_EQ(tone.toneGrey64[255], 255 * 64) << s;
    for (int g = 1; g < 256; ++g)
      ASSERT_GE(tone.toneGrey64[g], tone.toneGrey64[g - 1]) << s << " " << g;
    EXPECT_EQ(tone.inkShare[255], 0) << s;
    EXPECT_GT(tone.inkShare[1], tone.inkShare[128]) << s;
  }
}

// Mid grey at half the dots: row 255 - 128 = 127 of the 1.41 table (half
// of 255 is 127.5, rounded up), its weights and noise as they are; the
// wanted darkness is (16320 - 8192) * 4096 / 16320, rounded.
TEST(PhotoTables, PlanOfALevelWorkedByHand) {
  EXPECT_EQ(weightRowOfShare(kPhotoOne / 2), 127);
  EXPECT_EQ(weightRowOfShare(kPhotoOne), 0);
  EXPECT_EQ(weightRowOfShare(0), 255);
  const WeightTable& weights = photoWeights(DotSize::kDiameter141);
  const PhotoLevel level = planLevel(weights, 128 * 64, kPhotoOne / 2);
  EXPECT_EQ(level.wanted, 2040);
  EXPECT_EQ(level.ahead, weights[127].ahead);
  EXPECT_EQ(level.behindBelow, weights[127].behindBelow);
  EXPECT_EQ(level.noise, weights[127].noise);
  EXPECT_FALSE(level.solid);
  // Black and white.
  EXPECT_EQ(planLevel(weights, 0, kPhotoOne).wanted, kPhotoOne);
  EXPECT_TRUE(planLevel(weights, 0, kPhotoOne).solid);
  EXPECT_EQ(planLevel(weights, 255 * 64, 0).wanted, 0);
}

TEST(PhotoTables, DensityShiftsGreysDarkerOrLighter) {
  struct Case {
    int density, grey, level;
  };
  const Case cases[] = {
      {3, 0, 0},      {3, 77, 77},    {3, 128, 128},
      {3, 255, 255},  {10, 128, 173},  // 128 + 0.7 * 128 * 127 / 255 = 172.6
      {1, 128, 109},                   // 128 - 0.3 * 128 * 127 / 255 = 108.9
      {4, 128, 134},                   // 128 + 0.1 * 63.75 = 134.4
      {1, 0, 0},      {10, 255, 255}, {0, 128, 109},
      {11, 128, 173},  // outside 1..10: the nearest density
  };
  for (const Case& c : cases) {
    EXPECT_EQ(photoLevelTable(c.density).levelOfGrey[c.grey], c.level)
        << "density " << c.density << " grey " << c.grey;
  }
  for (int density = 1; density <= 10; ++density) {
    const LevelTable table = photoLevelTable(density);
    for (int g = 1; g < 256; ++g)
      ASSERT_GE(table.levelOfGrey[g], table.levelOfGrey[g - 1]) << density;
    // The density curves of the photo halftone are these tables.
    const LevelTable curve = levelTableForCurve(density, HalftoneMethod::kPhoto);
    EXPECT_TRUE(std::equal(std::begin(curve.levelOfGrey), std::end(curve.levelOfGrey),
                           std::begin(table.levelOfGrey)))
        << density;
  }
}

}  // namespace
}  // namespace kantero
