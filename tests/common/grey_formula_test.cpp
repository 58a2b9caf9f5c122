// SPDX-License-Identifier: Apache-2.0
// The two colour-to-grey formulas, on colours worked by hand.
#include "common/grey_formula.h"

#include "gtest/gtest.h"

namespace kantero {
namespace {

TEST(GreyFormula, BothFormulas) {
  struct {
    uint8_t r, g, b, ntsc, hsv;
  } cases[] = {
      {0, 0, 0, 0, 0},     {255, 255, 255, 255, 255}, {255, 0, 0, 77, 85},   {0, 255, 0, 153, 85},
      {0, 0, 255, 26, 85}, {1, 1, 0, 1, 1},           {128, 64, 32, 80, 75},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(greyNtsc(c.r, c.g, c.b), c.ntsc) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    EXPECT_EQ(greyHsv(c.r, c.g, c.b), c.hsv) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    EXPECT_EQ(greyOf(kNtsc, c.r, c.g, c.b), c.ntsc);
    EXPECT_EQ(greyOf(kHsv, c.r, c.g, c.b), c.hsv);
  }
}

}  // namespace
}  // namespace kantero
