// SPDX-License-Identifier: Apache-2.0
// The disc model of the printer's dot: the coverage of a cell against
// areas worked out by hand, in the measured tables the halftoner ships
// with, and one row printed through it.
#include "halftone/dot_model.h"

#include <cmath>
#include <cstdint>

#include "gtest/gtest.h"

namespace kantero {
namespace {

const double kPi = std::acos(-1.0);

// Pattern bits: (dy, dx) is bit 3 (dy + 1) + dx + 1.
constexpr unsigned bit(int dy, int dx) { return 1u << (3 * (dy + 1) + dx + 1); }
constexpr unsigned kSelf = bit(0, 0), kAbove = bit(-1, 0), kLeft = bit(0, -1), kRight = bit(0, 1),
                   kBelow = bit(1, 0), kAboveLeft = bit(-1, -1);
constexpr unsigned kEdges = kAbove | kLeft | kRight | kBelow;

// The part of a disc of radius r beyond a chord at distance h from its
// centre.
double cap(double r, double h) { return r * r * std::acos(h / r) - h * std::sqrt(r * r - h * h); }

TEST(DotModel, CoverageMatchesAreasWorkedByHand) {
  // A disc of 1.41 pitches just reaches its cell's corners; the disc of a
  // side neighbour reaches r - 1/2 into the cell, a segment of area
  // pi/8 - 1/4, and the segments of different sides never meet.
  const double alpha = kPi / 8 - 0.25;
  struct Case {
    const char* what;
    DotSize size;
    unsigned pattern;
    double expected;
  };
  const Case cases[] = {
      {"1.41, no dot", DotSize::kDiameter141, 0, 0},
      {"1.41, its own dot", DotSize::kDiameter141, kSelf, 1},
      {"1.41, its own dot and all others", DotSize::kDiameter141, 511, 1},
      {"1.41, one side neighbour", DotSize::kDiameter141, kAbove, alpha},
      {"1.41, all four side neighbours", DotSize::kDiameter141, kEdges, 4 * alpha},
      {"1.41, a corner neighbour", DotSize::kDiameter141, kAboveLeft, 0},
      // Radius 0.6: the disc less four caps beyond the cell's sides.
      {"1.2, its own dot", DotSize::kDiameter120, kSelf, 0.36 * kPi - 4 * cap(0.6, 0.5)},
      // A neighbour's disc reaches 0.1 into the cell: a cap at distance 0.5.
      {"1.2, one side neighbour", DotSize::kDiameter120, kRight, cap(0.6, 0.5)},
      // Radius 1 from the next centre: the chord is longer than the cell
      // is high from x = 1 - sqrt(3)/2 on.
      {"2.0, one side neighbour", DotSize::kDiameter200, kLeft, kPi / 6 + std::sqrt(3.0) / 4 - 0.5},
      {"2.0, a corner neighbour", DotSize::kDiameter200, kAboveLeft,
       kPi / 12 - (std::sqrt(3.0) - 1) / 4},
      {"2.0, its own dot", DotSize::kDiameter200, kSelf, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(measureCoverage(dotDiameter(c.size), c.pattern), c.expected, 1e-5);
    // The table the build measured, in units of 1/kFullCoverage.
    EXPECT_NEAR(dotCoverage(c.size).ofPattern[c.pattern] / double{kFullCoverage}, c.expected,
                1.0 / kFullCoverage);
  }
}

// The halftoner scans every other row backwards with the same tables.
TEST(DotModel, EveryTableCoversAPatternAsItsMirrorImage) {
  auto mirror = [](unsigned pattern) {
    unsigned mirrored = 0;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if (pattern & bit(dy, dx)) mirrored |= bit(dy, -dx);
      }
    }
    return mirrored;
  };
  for (int s = 0; s < kDotSizeCount; ++s) {
    const DotCoverage& coverage = dotCoverage(static_cast<DotSize>(s));
    for (unsigned pattern = 0; pattern < 512; ++pattern) {
      ASSERT_EQ(coverage.ofPattern[pattern], coverage.ofPattern[mirror(pattern)])
          << s << " " << pattern;
    }
  }
}

// One dot in the middle row, one at its left edge: their cells are
// covered, their side neighbours by alpha, above and below as well, and
// nothing is taken from outside the page.
TEST(DotModel, PrintedRowCountsTheRowsAboveAndBelow) {
  const DotCoverage& coverage = dotCoverage(DotSize::kDiameter141);
  const uint16_t alpha = coverage.ofPattern[kAbove];
  const uint8_t above[2] = {0x00, 0x00}, row[2] = {0x88, 0x00}, below[2] = {0x08, 0x00};
  uint16_t covered[10];
  printedRow(coverage, above, row, below, 10, covered);
  const uint16_t expected[10] = {kFullCoverage, alpha, 0, alpha, kFullCoverage, alpha, 0, 0, 0, 0};
  for (int x = 0; x < 10; ++x) {
    // Dot 4 is also under the dot below it; dots 3 and 5 touch that one at a
    // corner only.
    EXPECT_EQ(covered[x], expected[x]) << x;
  }
  printedRow(coverage, row, below, nullptr, 10, covered);
  EXPECT_EQ(covered[0], alpha);
  EXPECT_EQ(covered[4], kFullCoverage);
  EXPECT_EQ(covered[3], alpha);  // beside the dot; the one above it is a corner neighbour
}

TEST(DotModel, NamesAndDiameters) {
  EXPECT_STREQ(dotSizeName(DotSize::kDiameter120), "1.2");
  EXPECT_STREQ(dotSizeName(kDefaultDotSize), "1.41");
  EXPECT_DOUBLE_EQ(dotDiameter(kDefaultDotSize), std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(dotDiameter(DotSize::kDiameter160), 1.6);
  EXPECT_DOUBLE_EQ(dotDiameter(DotSize::kDiameter200), 2.0);
}

}  // namespace
}  // namespace kantero
