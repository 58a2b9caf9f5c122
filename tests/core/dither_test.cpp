// Halftoning: the patterns the methods must give, and the fast paths
// checked dot for dot against a plain transcription of the rules.
#include "halftone/dither.h"

#include <cstring>
#include <random>
#include <vector>

#include "common/state.h"
#include "gtest/gtest.h"

namespace kantero {
namespace {

// Sets up the shared state by hand, lets halftoneRow turn the levels in state.levelLine into dots
// and compares state.dotRow with known patterns or with the Reference below. Method, width and
// matrix are set before the first row, and SetUp clears what an earlier picture left. Method 4
// carries errors from row to row, so rows run upward from 0. dotAt reads the packed row with the
// highest bit leftmost: dot 10 is bit 0x20 of byte 1.
bool dotAt(int x) { return (state.dotRow[x / 8] & (0x80 >> (x % 8))) != 0; }

class DitherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clearState();
    useDitherMatrix(kKnuthMatrix);
  }
  void fill(int width, uint8_t level) {
    state.run.printWidth = static_cast<int16_t>(width);
    // Fills the whole line, not just the width, so a dot inked past the last column at level 0
    // would show.
    std::memset(state.levelLine, level, sizeof state.levelLine);
  }
};

TEST_F(DitherTest, LevelZeroInksEveryDotAndLevel64None) {
  for (int16_t method = 1; method <= 4; ++method) {
    for (uint8_t level : {uint8_t{0}, uint8_t{64}}) {
      // Runs again for each combination, so no errors or dots of the one before remain.
      SetUp();
      state.run.ditherPattern = method;
      if (method == 2) useDitherMatrix(kSpiralMatrix);
      if (method == 3) useDitherMatrix(kBayerMatrix);
      // 37 dots are four full bytes and five bits, which leaves the low three bits of byte 4
      // unused.
      fill(37, level);
      for (int16_t row = 0; row < 9; ++row) {
        halftoneRow(row);
        for (int x = 0; x < 37; ++x) ASSERT_EQ(dotAt(x), level == 0) << method << " " << row;
        // Nothing behind the last column, even in the last byte.
        ASSERT_EQ(state.dotRow[4] & 0x07, 0);
        ASSERT_EQ(state.dotRow[5], 0);
      }
      // Level 0 inks with error 0 and level 64 stays white with 64 - 64 = 0, so nothing may be
      // passed on.
      if (method == 4) {
        for (int k = 0; k < kErrorRowEntries; ++k) {
          ASSERT_EQ(state.errorRows[0][k], 0);
          ASSERT_EQ(state.errorRows[1][k], 0);
        }
      }
    }
  }
}

TEST_F(DitherTest, BayerAtLevel32IsACheckerboardOnOddSums) {
  state.run.ditherPattern = 3;
  useDitherMatrix(kBayerMatrix);
  fill(64, 32);
  for (int16_t row = 0; row < 16; ++row) {
    halftoneRow(row);
    for (int x = 0; x < 64; ++x) ASSERT_EQ(dotAt(x), (row + x) % 2 == 1) << row << "," << x;
  }
}

TEST_F(DitherTest, KnuthAtLevel32FillsTopLeftAndBottomRightQuarters) {
  state.run.ditherPattern = 1;
  fill(16, 32);
  for (int16_t row = 0; row < 16; ++row) {
    halftoneRow(row);
    for (int x = 0; x < 16; ++x) {
      bool top = row % 8 < 4, left = x % 8 < 4;
      ASSERT_EQ(dotAt(x), top == left) << row << "," << x;
    }
  }
}

TEST_F(DitherTest, ErrorDiffusionAtLevel32IsACheckerboardFromTheCorner) {
  state.run.ditherPattern = 4;
  // 32 inks the first dot, and 7 * 32 / 16 = 14 makes the next 46, white; its error of -18 brings
  // the third to 32 - 7 = 25, inked again.
  fill(50, 32);
  for (int16_t row = 0; row < 12; ++row) {
    halftoneRow(row);
    for (int x = 0; x < 50; ++x) ASSERT_EQ(dotAt(x), (row + x) % 2 == 0) << row << "," << x;
  }
}

TEST_F(DitherTest, ErrorDiffusionDividesTowardZero) {
  // 16 inks (error 16, 7 * 16 = 112 to the right); 40 + 7 = 47 stays white
  // (error -17, -119 to the right); 40 + (-119 / 16) = 33 stays white. A
  // division toward minus infinity would give 32 and ink the third dot.
  state.run.ditherPattern = 4;
  state.run.printWidth = 3;
  state.levelLine[0] = 16;
  state.levelLine[1] = 40;
  state.levelLine[2] = 40;
  halftoneRow(0);
  EXPECT_TRUE(dotAt(0));
  EXPECT_FALSE(dotAt(1));
  EXPECT_FALSE(dotAt(2));
}

TEST_F(DitherTest, WidthOneUsesOnlyTheFirstBitAndThreeErrorEntries) {
  state.run.ditherPattern = 4;
  // 20 inks with error 20. Dot x owns entry x + 1, so the shares for lower left, below and lower
  // right land in entries 0, 1 and 2.
  fill(1, 20);
  halftoneRow(0);
  EXPECT_EQ(state.dotRow[0], 0x80);
  // Row 0 writes its shares into row A (the next row for even rows).
  EXPECT_EQ(state.errorRows[0][0], 3 * 20);
  EXPECT_EQ(state.errorRows[0][1], 5 * 20);
  EXPECT_EQ(state.errorRows[0][2], 1 * 20);
  EXPECT_EQ(state.errorRows[0][3], 0);
}

TEST_F(DitherTest, ExternalMatrixWithRepeatedThresholdsSetsDotsAtOrAboveTheLevel) {
  state.run.ditherPattern = 0;
  for (int k = 0; k < 64; ++k) ditherMatrix[k] = static_cast<int16_t>(k % 2 == 0 ? 32 : 10);
  // Level 10 inks all eight dots, 11 and 32 the even columns, 33 none.
  for (uint8_t level : {uint8_t{10}, uint8_t{11}, uint8_t{32}, uint8_t{33}}) {
    fill(8, level);
    halftoneRow(0);
    for (int x = 0; x < 8; ++x) ASSERT_EQ(dotAt(x), (x % 2 == 0 ? 32 : 10) >= level);
  }
}

// The rules written out plainly, with the tables of the state area: used
// to check the fast paths on many random lines.
struct Reference {
  int16_t errorA[kErrorRowEntries] = {};
  int16_t errorB[kErrorRowEntries] = {};
  std::vector<bool> dots;

  // Errors stay in the two rows between calls, so a picture starts with a new Reference and row 0.
  void run(int16_t row, int width, const uint8_t* levels, int16_t method, const int16_t* matrix) {
    dots.assign(static_cast<size_t>(width), false);
    if (method != 4) {
      for (int x = 0; x < width; ++x) dots[x] = matrix[8 * (row % 8) + x % 8] >= levels[x];
      return;
    }
    int16_t* current = row % 2 == 1 ? errorA : errorB;
    int16_t* next = row % 2 == 1 ? errorB : errorA;
    for (int k = 0; k < kErrorRowEntries; ++k) next[k] = 0;
    for (int x = 0; x < width; ++x) {
      // The carried sum is in sixteenths, and C++ division drops the fraction toward zero.
      int16_t v = static_cast<int16_t>(levels[x] + current[x + 1] / 16);
      int16_t e;
      if (v <= 32) {
        dots[x] = true;
        e = v;
      } else {
        e = static_cast<int16_t>(v - 64);
      }
      // The four shares add up to 16 sixteenths; this one is read by the next dot of the same row.
      current[x + 2] = static_cast<int16_t>(current[x + 2] + 7 * e);
      next[x] = static_cast<int16_t>(next[x] + 3 * e);
      next[x + 1] = static_cast<int16_t>(next[x + 1] + 5 * e);
      next[x + 2] = static_cast<int16_t>(next[x + 2] + e);
    }
  }
};

TEST_F(DitherTest, EveryMethodMatchesThePlainRulesOnRandomPictures) {
  std::mt19937 random(2024);
  const int16_t* matrices[] = {kKnuthMatrix.data(), kKnuthMatrix.data(), kSpiralMatrix.data(),
                               kBayerMatrix.data(), nullptr};
  for (int16_t method = 0; method <= 4; ++method) {
    for (int width : {1, 7, 8, 9, 333, 2500}) {
      SetUp();
      state.run.ditherPattern = method;
      int16_t external[64];
      for (int16_t& t : external) t = static_cast<int16_t>(random() % 64);
      const int16_t* matrix = method == 0 ? external : matrices[method];
      // Both sides read the same ditherMatrix; method 4 needs none.
      if (matrix != nullptr) std::memcpy(ditherMatrix.data(), matrix, sizeof ditherMatrix);
      state.run.printWidth = static_cast<int16_t>(width);
      Reference reference;
      for (int16_t row = 0; row < 40; ++row) {
        // Smooth areas, edges and noise, all within 0..64.
        for (int x = 0; x < width; ++x) {
          int kind = (x / 50 + row / 7) % 3;
          // The ramp stays below 64, edges are 0 or 64, noise is 0 to 64.
          state.levelLine[x] = static_cast<uint8_t>(kind == 0   ? (x * 64 / width)
                                                    : kind == 1 ? (random() % 2) * 64
                                                                : random() % 65);
        }
        reference.run(row, width, state.levelLine, method, ditherMatrix.data());
        halftoneRow(row);
        for (int x = 0; x < width; ++x) {
          ASSERT_EQ(dotAt(x), reference.dots[x])
              << "method " << method << " width " << width << " row " << row << " x " << x;
        }
        // Rounds up to whole bytes: for width 333, dots 333 to 335 must stay clear.
        for (int x = width; x < (width + 7) / 8 * 8; ++x) ASSERT_FALSE(dotAt(x));
      }
    }
  }
}

}  // namespace
}  // namespace kantero
