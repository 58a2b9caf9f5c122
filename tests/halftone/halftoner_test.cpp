// SPDX-License-Identifier: Apache-2.0
// Halftoning: the patterns the methods must give, and the fast paths
// checked dot for dot against the plain rules (support/reference_halftone.h).
#include "halftone/halftoner.h"

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "gtest/gtest.h"
#include "halftone/error_diffusion.h"
#include "halftone/ordered_dither.h"
#include "support/reference_halftone.h"

namespace kantero {
namespace {

constexpr HalftoneMethod kMethods[] = {HalftoneMethod::kUserMatrix, HalftoneMethod::kKnuth,
                                       HalftoneMethod::kSpiral, HalftoneMethod::kBayer,
                                       HalftoneMethod::kErrorDiffusion};

// One row of levels with the margin the halftoners may read, and its dots.
struct Row {
  alignas(64) uint8_t levels[kMaxHalftoneWidth + kLevelRowMargin] = {};
  uint8_t dots[(kMaxHalftoneWidth + 7) / 8 + 1] = {};
  bool dot(int x) const { return (dots[x / 8] & (0x80 >> (x % 8))) != 0; }
  void fill(uint8_t level) { std::memset(levels, level, sizeof levels); }
};

std::unique_ptr<Halftoner> make(HalftoneMethod method) {
  return halftonerFor(method, kKnuthMatrix);
}

TEST(Halftoner, LevelZeroInksEveryDotAndLevel64None) {
  for (HalftoneMethod method : kMethods) {
    for (uint8_t level : {uint8_t{0}, uint8_t{64}}) {
      std::unique_ptr<Halftoner> halftoner = make(method);
      Row row;
      row.fill(level);
      // Twice through the error rows' swap, and the last row once more:
      // level 0 and 64 leave no error behind.
      for (int r = 0; r < 9; ++r) {
        std::memset(row.dots, 0xAA, sizeof row.dots);
        halftoner->halftoneRow(r, row.levels, 37, row.dots);
        for (int x = 0; x < 37; ++x) {
          ASSERT_EQ(row.dot(x), level == 0) << static_cast<int>(method) << " " << r;
        }
        // Nothing behind the last column in the last byte; nothing written
        // behind it.
        ASSERT_EQ(row.dots[4] & 0x07, 0);
        ASSERT_EQ(row.dots[5], 0xAA);
      }
    }
  }
}

// Level 32, half of 64, gives each method a pattern of its own.
TEST(Halftoner, Level32GivesEachMethodsPattern) {
  struct Case {
    const char* pattern;
    HalftoneMethod method;
    int rows, width;
    bool (*inked)(int r, int x);
  };
  const Case cases[] = {
      {"Bayer: a checkerboard on odd sums", HalftoneMethod::kBayer, 16, 64,
       [](int r, int x) { return (r + x) % 2 == 1; }},
      {"Knuth: the top left and bottom right quarters", HalftoneMethod::kKnuth, 16, 16,
       [](int r, int x) { return (r % 8 < 4) == (x % 8 < 4); }},
      {"error diffusion: a checkerboard from the corner", HalftoneMethod::kErrorDiffusion, 12, 50,
       [](int r, int x) { return (r + x) % 2 == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    // Each case stops at its own first wrong dot, and the next still runs.
    [&c] {
      std::unique_ptr<Halftoner> halftoner = make(c.method);
      Row row;
      row.fill(32);
      for (int r = 0; r < c.rows; ++r) {
        halftoner->halftoneRow(r, row.levels, c.width, row.dots);
        for (int x = 0; x < c.width; ++x) ASSERT_EQ(row.dot(x), c.inked(r, x)) << r << "," << x;
      }
    }();
  }
}

TEST(Halftoner, ErrorDiffusionDividesTowardZeroAndCarriesTheErrorsOn) {
  // Row 0, levels 16, 40, 40: 16 inks (error 16, 7 * 16 = 112 to the
  // right); 40 + 112 / 16 = 47 stays white (error -17, -119 to the right);
  // 40 + (-119 / 16) = 33 stays white (error -31). A division toward minus
  // infinity would give 32 and ink the third dot.
  //
  // The row below receives 3 * 16 = 48 below left of column 0, then
  // 5 * 16 + 3 * (-17) = 29 under column 0, 16 + 5 * (-17) + 3 * (-31) = -162
  // under column 1 and -17 + 5 * (-31) = -172 under column 2.
  //
  // Row 1, levels 0, 42, 56: 0 + 29 / 16 = 1 inks (error 1, so -162 + 7 =
  // -155 under column 1); 42 + (-155 / 16) = 42 - 9 = 33 stays white (error
  // -31, so -172 - 217 = -389 under column 2); 56 + (-389 / 16) = 56 - 24 =
  // 32 inks. Dividing -155 toward minus infinity would ink the middle dot;
  // a share of the error pushed with a wrong weight, or not pushed at all,
  // moves one of the three values across 32.
  //
  // Row 2 takes what rows 0 and 1 carried on: 5 * 1 + 3 * (-31) = -88
  // under column 0, 1 + 5 * (-31) + 3 * 32 = -58 under column 1 and
  // -31 + 5 * 32 = 129 under column 2. Levels 0, 0, 28: 0 + (-88 / 16) = -5
  // inks (error -5, so -58 - 35 = -93); 0 + (-93 / 16) = -5 inks (error -5,
  // so 129 - 35 = 94); 28 + 94 / 16 = 33 stays white. Had the errors carried
  // on been divided toward minus infinity, even where each dot came out the
  // same (-119 / 16 as -8 in row 0), the third would be 32 and inked.
  struct Step {
    uint8_t levels[3];
    bool inked[3];
  };
  const Step steps[] = {
      {{16, 40, 40}, {true, false, false}},
      {{0, 42, 56}, {true, false, true}},
      {{0, 0, 28}, {true, true, false}},
  };
  ErrorDiffusion halftoner;
  Row row;
  for (int r = 0; r < 3; ++r) {
    std::memcpy(row.levels, steps[r].levels, 3);
    halftoner.halftoneRow(r, row.levels, 3, row.dots);
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(row.dot(x), steps[r].inked[x]) << "row " << r << " x " << x;
  }
}

TEST(Halftoner, ErrorDiffusionStartsFreshForEachHalftoner) {
  // The same rows give the same dots from a new halftoner: no error is
  // carried from one page to the next.
  Row row;
  for (int x = 0; x < 100; ++x) row.levels[x] = static_cast<uint8_t>(x * 64 / 99);
  std::vector<std::vector<uint8_t>> first, second;
  for (auto* rows : {&first, &second}) {
    std::unique_ptr<Halftoner> halftoner = make(HalftoneMethod::kErrorDiffusion);
    for (int r = 0; r < 5; ++r) {
      halftoner->halftoneRow(r, row.levels, 100, row.dots);
      rows->emplace_back(row.dots, row.dots + 13);
    }
  }
  EXPECT_EQ(first, second);
}

TEST(Halftoner, UsersMatrixWithRepeatedThresholdsSetsDotsAtOrAboveTheLevel) {
  DitherMatrix matrix;
  for (int k = 0; k < 64; ++k) matrix[k] = static_cast<int16_t>(k % 2 == 0 ? 32 : 10);
  std::unique_ptr<Halftoner> halftoner = halftonerFor(HalftoneMethod::kUserMatrix, matrix);
  Row row;
  for (uint8_t level : {uint8_t{10}, uint8_t{11}, uint8_t{32}, uint8_t{33}}) {
    row.fill(level);
    halftoner->halftoneRow(0, row.levels, 8, row.dots);
    for (int x = 0; x < 8; ++x) ASSERT_EQ(row.dot(x), (x % 2 == 0 ? 32 : 10) >= level);
  }
}

TEST(Halftoner, EveryMethodMatchesThePlainRulesOnRandomPictures) {
  std::mt19937 random(2024);
  for (HalftoneMethod method : kMethods) {
    for (int width : {1, 7, 8, 9, 333, 2500}) {
      DitherMatrix user;
      for (int16_t& t : user) t = static_cast<int16_t>(random() % 64);
      // The reference dithers with the typed copies of the built-in
      // matrices, never the program's own.
      testing::Matrix referenceMatrix = testing::builtInMatrix(static_cast<int>(method));
      if (method == HalftoneMethod::kUserMatrix) {
        for (int k = 0; k < 64; ++k) referenceMatrix[k] = user[k];
      }
      testing::ReferenceHalftoner reference(static_cast<int>(method), referenceMatrix);
      std::unique_ptr<Halftoner> halftoner = halftonerFor(method, user);
      Row row;
      for (int r = 0; r < 40; ++r) {
        // Smooth areas, edges and noise, all within 0..64.
        testing::Bytes levels(static_cast<size_t>(width));
        for (int x = 0; x < width; ++x) {
          int kind = (x / 50 + r / 7) % 3;
          levels[x] = static_cast<uint8_t>(kind == 0   ? (x * 64 / width)
                                           : kind == 1 ? (random() % 2) * 64
                                                       : random() % 65);
        }
        // The margin holds anything: its values must not matter.
        for (int x = width; x < width + kLevelRowMargin; ++x) {
          row.levels[x] = static_cast<uint8_t>(random() % 65);
        }
        std::memcpy(row.levels, levels.data(), levels.size());
        const testing::Bytes expected = reference.next(levels);
        halftoner->halftoneRow(r, row.levels, width, row.dots);
        ASSERT_EQ(testing::Bytes(row.dots, row.dots + expected.size()), expected)
            << "method " << static_cast<int>(method) << " width " << width << " row " << r;
      }
    }
  }
}

}  // namespace
}  // namespace kantero
