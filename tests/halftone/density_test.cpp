// SPDX-License-Identifier: Apache-2.0
// The level of each grey value under every density curve, and the user's
// density and dither files.
#include "halftone/density.h"

#include <sys/stat.h>

#include <string>

#include "common/failure.h"
#include "gtest/gtest.h"
#include "halftone/dither_matrix.h"
#include "support/temp_folder.h"

namespace kantero {
namespace {

TEST(LevelTableForCurve, KnownLevels) {
  struct {
    int curve;
    HalftoneMethod method;
    int grey;
    int level;
  } cases[] = {
      // Curve 1 of either set is the identity.
      {1, HalftoneMethod::kKnuth, 0, 0},
      {1, HalftoneMethod::kKnuth, 3, 0},
      {1, HalftoneMethod::kKnuth, 4, 1},
      {1, HalftoneMethod::kKnuth, 128, 32},
      {1, HalftoneMethod::kKnuth, 253, 64},
      {1, HalftoneMethod::kErrorDiffusion, 254, 64},
      {1, HalftoneMethod::kErrorDiffusion, 255, 64},
      // The default, -g3 with an ordered matrix (set A).
      {3, HalftoneMethod::kKnuth, 0, 0},
      {3, HalftoneMethod::kKnuth, 1, 1},
      {3, HalftoneMethod::kKnuth, 51, 15},
      {3, HalftoneMethod::kKnuth, 128, 35},
      {3, HalftoneMethod::kKnuth, 204, 53},
      {3, HalftoneMethod::kKnuth, 255, 64},
      {3, HalftoneMethod::kUserMatrix, 51, 15},
      // Curve 3 of set B: black never prints solid.
      {3, HalftoneMethod::kErrorDiffusion, 0, 12},
      {3, HalftoneMethod::kBayer, 128, 38},
      // The lightest curves.
      {10, HalftoneMethod::kErrorDiffusion, 0, 35},
      {10, HalftoneMethod::kSpiral, 0, 20},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(levelTableForCurve(c.curve, c.method).levelOfGrey[c.grey], c.level)
        << "curve " << c.curve << " method " << static_cast<int>(c.method) << " grey " << c.grey;
  }
}

TEST(LevelTableForCurve, EveryBuiltInTableRisesToWhite) {
  for (HalftoneMethod method : {HalftoneMethod::kKnuth, HalftoneMethod::kErrorDiffusion}) {
    for (int curve = 1; curve <= 10; ++curve) {
      const LevelTable table = levelTableForCurve(curve, method);
      for (int g = 1; g < 256; ++g) ASSERT_GE(table.levelOfGrey[g], table.levelOfGrey[g - 1]);
      for (int g = 253; g < 256; ++g) ASSERT_EQ(table.levelOfGrey[g], 64) << curve << " " << g;
    }
  }
}

// The printing front ends' curves: the knots typed from the driver file's
// Density labels and halftone/density.h (a power law of the grey, sampled
// at 0, 51, ..., 255), black solid at every one, 3 the identity, and the
// middle grey's ink as each label says.
TEST(LevelTableForDriverDensity, BlackStaysSolidAndThreeIsTheGreysOwnDarkness) {
  const int knots[10][6] = {
      {0, 27, 71, 125, 187, 255},   {0, 38, 86, 139, 196, 255},   {0, 51, 102, 153, 204, 255},
      {0, 64, 116, 164, 210, 255},  {0, 75, 127, 173, 215, 255},  {0, 87, 138, 181, 220, 255},
      {0, 101, 150, 190, 224, 255}, {0, 115, 162, 198, 228, 255}, {0, 131, 174, 206, 232, 255},
      {0, 148, 187, 214, 236, 255},
  };
  // The share of dots a middle grey (128) inks, from the labels.
  const int middleInk[10] = {62, 56, 50, 45, 41, 37, 33, 29, 25, 21};
  EXPECT_EQ(kDefaultDriverDensity, 3);
  for (int density = 1; density <= 10; ++density) {
    SCOPED_TRACE("Density " + std::to_string(density));
    const LevelTable table = levelTableForDriverDensity(density);
    for (int k = 0; k < 6; ++k) {
      EXPECT_EQ(table.levelOfGrey[51 * k], k == 5 ? 64 : knots[density - 1][k] * 65 / 256);
    }
    EXPECT_EQ(table.levelOfGrey[0], 0);
    for (int g = 1; g < 256; ++g) ASSERT_GE(table.levelOfGrey[g], table.levelOfGrey[g - 1]);
    // An 8 x 8 matrix inks 64 - level of every 64 dots.
    EXPECT_NEAR(100.0 * (64 - table.levelOfGrey[128]) / 64, middleInk[density - 1], 1.0);
  }
  const LevelTable identity = levelTableForDriverDensity(3);
  for (int g = 0; g < 255; ++g) ASSERT_EQ(identity.levelOfGrey[g], g * 65 / 256) << g;
  // The command line's curves are left as they were: -g3 of set B still
  // keeps black grey.
  EXPECT_EQ(levelTableForCurve(3, HalftoneMethod::kErrorDiffusion).levelOfGrey[0], 12);
}

TEST(LevelTableOfDensities, ValuesAreScaledAndTheLastIsNotForcedToWhite) {
  int16_t values[256];
  for (int k = 0; k < 256; ++k) values[k] = static_cast<int16_t>(k);
  values[255] = 0;
  const LevelTable table = levelTableOfDensities(values);
  for (int k = 0; k < 255; ++k) ASSERT_EQ(table.levelOfGrey[k], k * 65 / 256);
  EXPECT_EQ(table.levelOfGrey[255], 0);
}

// The user's files: what each refuses, with which message. The end-to-end
// tests (tests/app/tables_test.cpp) go through the variants of the text.
TEST(UsersTables, RefusalsNameTheFileKind) {
  testing::TempFolder folder;
  std::string numbers64, numbers256;
  for (int k = 0; k < 64; ++k) numbers64 += std::to_string(63 - k) + " ";
  for (int k = 0; k < 256; ++k) numbers256 += std::to_string(k) + "\r\n";
  folder.write("good.dth", numbers64);
  folder.write("good.gma", numbers256);
  folder.write("short.dth", "1 2 3");
  folder.write("high.gma", "256\n" + numbers256);
  mkdir(folder.file("folder.dth").c_str(), 0700);

  EXPECT_EQ(readDitherFile(folder.file("good.dth"))[0], 63);
  EXPECT_EQ(readDensityFile(folder.file("good.gma")).levelOfGrey[255], 255 * 65 / 256);

  struct {
    std::string path;
    bool dither;
    MessageId message;
  } cases[] = {
      {folder.file("none.dth"), true, MessageId::kDitherOpen},
      {folder.file("folder.dth"), true, MessageId::kDitherOpen},
      {folder.file("short.dth"), true, MessageId::kDitherBad},
      {folder.file("none.gma"), false, MessageId::kGammaOpen},
      {folder.file("high.gma"), false, MessageId::kGammaBad},
  };
  for (const auto& c : cases) {
    try {
      if (c.dither) {
        readDitherFile(c.path);
      } else {
        readDensityFile(c.path);
      }
      ADD_FAILURE() << c.path << " was taken";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.message(), c.message) << c.path;
      EXPECT_EQ(failure.exitCode(), kExitUnusableFile) << c.path;
    }
  }
}

}  // namespace
}  // namespace kantero
