// SPDX-License-Identifier: Apache-2.0
// The halftone room's built-in tables against the copies typed by hand in
// support/known_tables.h: every threshold of the three matrices, every
// knot of the twenty density curves, and the level of every grey each
// curve gives.
#include <array>
#include <initializer_list>
#include <string>

#include "gtest/gtest.h"
#include "halftone/density.h"
#include "halftone/dither_matrix.h"
#include "support/known_tables.h"

namespace kantero {
namespace {

TEST(BuiltInTables, EachMatrixHoldsItsDocumentedThresholds) {
  struct Case {
    const char* name;
    HalftoneMethod method;
    const DitherMatrix& held;
    const testing::Matrix& typed;
  };
  const Case cases[] = {
      {"Knuth", HalftoneMethod::kKnuth, kKnuthMatrix, testing::kKnuth},
      {"Spiral", HalftoneMethod::kSpiral, kSpiralMatrix, testing::kSpiral},
      {"Bayer", HalftoneMethod::kBayer, kBayerMatrix, testing::kBayer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int k = 0; k < 64; ++k) {
      EXPECT_EQ(c.held[k], c.typed[k]) << "row " << k / 8 << ", column " << k % 8;
    }
    // The method dithers with that matrix.
    EXPECT_EQ(&builtInMatrix(c.method), &c.held);
  }
}

// One row per curve: its knots, and the level of each grey under it, for
// every method of its set.
TEST(BuiltInTables, EachDensityCurveHoldsItsDocumentedKnots) {
  struct Set {
    const char* name;
    std::initializer_list<HalftoneMethod> methods;
  };
  const Set sets[2] = {
      {"set A", {HalftoneMethod::kUserMatrix, HalftoneMethod::kKnuth, HalftoneMethod::kSpiral}},
      {"set B", {HalftoneMethod::kBayer, HalftoneMethod::kErrorDiffusion}},
  };
  for (int set = 0; set < 2; ++set) {
    for (int curve = 1; curve <= 10; ++curve) {
      SCOPED_TRACE(std::string(sets[set].name) + ", curve " + std::to_string(curve));
      const testing::Knots& typed = testing::kKnownCurves[set][curve - 1];
      for (int n = 0; n < 6; ++n) {
        EXPECT_EQ(kDensityCurves[set][curve - 1].knots[n], typed[n]) << "knot " << n;
      }
      const std::array<int, 256> levels = testing::levelsOfKnots(typed);
      for (HalftoneMethod method : sets[set].methods) {
        const LevelTable table = levelTableForCurve(curve, method);
        for (int grey = 0; grey < 256; ++grey) {
          ASSERT_EQ(table.levelOfGrey[grey], levels[grey])
              << "method " << static_cast<int>(method) << ", grey " << grey;
        }
      }
    }
  }
}

}  // namespace
}  // namespace kantero
