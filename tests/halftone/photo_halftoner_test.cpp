// SPDX-License-Identifier: Apache-2.0
// The photo halftone: the same bytes every time, the picture's own tone on
// paper through the dot model it was made for, no lined-up dots in light
// and dark greys, and the edges of its levels and rows.
#include "halftone/photo_halftoner.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "halftone/density.h"
#include "halftone/photo_tables.h"
#include "photo_patches.h"
#include "support/sha256.h"

namespace kantero {
namespace {

using testing::anisotropyDb;
using testing::flatPatch;
using testing::Patch;
using testing::printedMean;

// A picture of every kind of content: a diagonal ramp, a fine sine and a
// black bar on white, 301 x 120 levels.
std::vector<uint8_t> pictureLevels(int width, int height) {
  std::vector<uint8_t> levels(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int v = (x + 2 * y) * 255 / (width + 2 * height);
      if (y > 40 && y < 80) v = 128 + static_cast<int>(100 * std::sin(x * 0.7 + y * 0.3));
      if (y > 90 && y < 100 && x > 50 && x < 250) v = 0;
      levels[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(v);
    }
  }
  return levels;
}

std::string halftonedBytes(DotSize size, const std::vector<uint8_t>& levels, int width,
                           int height) {
  std::unique_ptr<Halftoner> halftoner = photoHalftoner(size);
  std::vector<uint8_t> row(kMaxHalftoneWidth + kLevelRowMargin);
  std::string bytes;
  uint8_t dots[(kMaxHalftoneWidth + 7) / 8];
  for (int y = 0; y < height; ++y) {
    std::memcpy(row.data(), &levels[static_cast<size_t>(y) * width], width);
    halftoner->halftoneRow(y, row.data(), width, dots);
    bytes.append(reinterpret_cast<const char*>(dots), (width + 7) / 8);
  }
  return bytes;
}

// Two fresh halftoners give the same page, and the page is the one this
// version has always given: the draw has a fixed seed and nothing depends
// on memory left from before.
TEST(PhotoHalftoner, GivesTheSameBytesEveryTime) {
  constexpr int kWidth = 301, kHeight = 120;
  const std::vector<uint8_t> levels = pictureLevels(kWidth, kHeight);
  const std::string first = halftonedBytes(kDefaultDotSize, levels, kWidth, kHeight);
  EXPECT_EQ(halftonedBytes(kDefaultDotSize, levels, kWidth, kHeight), first);
  EXPECT_EQ(testing::sha256Hex(first),
            "d6c1c42a72f07dfa9dd25f221f4c06bc66b0f80b71fac9c0266f86052fbf39de");
  // Another dot model prints the same picture otherwise.
  EXPECT_NE(halftonedBytes(DotSize::kDiameter200, levels, kWidth, kHeight), first);
}

// Flat patches of 256 x 256 dots, 32 left out on every side, printed
// through the model of the dot size they were made for, come within half a
// grey step of the grey asked for. The 1.2 dot leaves its corners white,
// so greys below about 12 are out of its reach.
TEST(PhotoHalftoner, FlatPatchesPrintTheirGreyThroughTheDotModel) {
  const LevelTable levels = photoLevelTable(3);
  for (int s = 0; s < kDotSizeCount; ++s) {
    const DotSize size = static_cast<DotSize>(s);
    for (int grey : {16, 40, 64, 96, 128, 160, 192, 224, 240, 250}) {
      std::unique_ptr<Halftoner> halftoner = photoHalftoner(size);
      const Patch patch = flatPatch(*halftoner, levels.levelOfGrey[grey], 256);
      EXPECT_NEAR(printedMean(patch, dotCoverage(size), 32), grey, 0.5)
          << "dot " << dotSizeName(size) << ", grey " << grey;
    }
  }
}

// Light and dark greys are where error diffusion lines its dots up into
// worms. The photo halftone spreads them like noise (about 0 dB); the
// driver's plain error diffusion at the same greys does not, which shows
// the measure sees worms.
TEST(PhotoHalftoner, SpreadsLightAndDarkGreysWithoutWorms) {
  const LevelTable photoLevels = photoLevelTable(3);
  const LevelTable plainLevels = levelTableForCurve(3, HalftoneMethod::kErrorDiffusion);
  for (int grey : {40, 232}) {
    std::unique_ptr<Halftoner> photo = photoHalftoner(kDefaultDotSize);
    const double photoDb =
        anisotropyDb(flatPatch(*photo, photoLevels.levelOfGrey[grey], 192), 32, 32, 64);
    std::unique_ptr<Halftoner> plain = halftonerFor(HalftoneMethod::kErrorDiffusion, kKnuthMatrix);
    const double plainDb =
        anisotropyDb(flatPatch(*plain, plainLevels.levelOfGrey[grey], 192), 32, 32, 64);
    EXPECT_LT(photoDb, 1.5) << "grey " << grey;
    EXPECT_GT(plainDb, photoDb + 2) << "grey " << grey;
  }
}

// Mid greys are where the published weights, made for dots that do not
// overlap, let the photo halftone pair its dots vertically: a dot below an
// inked one spreads less new ink, and little error goes straight down. The
// weights fitted for the dot spread the dots of every grey as evenly as
// noise; here a dark grey, the mid greys where the pairs were worst, and
// the greys of a checkerboard and of one dot in four, through each dot
// size's own tables: within 1.5 dB for the usual dot, within 2 dB for the
// others (the 2.0 dot's grey 28 reads 1.7 dB; the published weights put
// 3 to 11 dB on the larger dots).
TEST(PhotoHalftoner, SpreadsMidGreysWithoutPairsOrLattices) {
  const LevelTable levels = photoLevelTable(3);
  for (int s = 0; s < kDotSizeCount; ++s) {
    const DotSize size = static_cast<DotSize>(s);
    const double most = size == kDefaultDotSize ? 1.5 : 2.0;
    for (int grey : {28, 55, 120, 136, 155}) {
      std::unique_ptr<Halftoner> photo = photoHalftoner(size);
      const Patch patch = flatPatch(*photo, levels.levelOfGrey[grey], 256);
      EXPECT_LT(anisotropyDb(patch, 32, 32, 96), most) << dotSizeName(size) << " grey " << grey;
    }
  }
}

// Level 0 inks every dot and level 255 none, on rows of every width from
// one dot to the widest page: the bits behind the last dot stay 0 and the
// byte behind the row is not written.
TEST(PhotoHalftoner, BlackAndWhiteOnRowsOfEveryWidth) {
  for (int width : {1, 7, 8, 9, 301, kMaxHalftoneWidth}) {
    for (uint8_t level : {uint8_t{0}, uint8_t{255}}) {
      std::unique_ptr<Halftoner> halftoner = photoHalftoner(kDefaultDotSize);
      std::vector<uint8_t> levels(kMaxHalftoneWidth + kLevelRowMargin, level);
      std::vector<uint8_t> dots((width + 7) / 8 + 1);
      for (int y = 0; y < 5; ++y) {
        std::fill(dots.begin(), dots.end(), uint8_t{0x5A});
        halftoner->halftoneRow(y, levels.data(), width, dots.data());
        for (int x = 0; x < width; ++x) {
          ASSERT_EQ((dots[x / 8] >> (7 - x % 8)) & 1, level == 0 ? 1 : 0)
              << width << " " << y << " " << x;
        }
        if (width % 8 != 0) {
          ASSERT_EQ(dots[width / 8] & (0xFF >> (width % 8)), 0) << width;
        }
        ASSERT_EQ(dots.back(), 0x5A) << width;
      }
    }
  }
}

// Black letters on white paper: the gain of the letters' dots on the paper
// beside them cannot be taken back there, and error diffusion would pay for
// it with holes in the black. Black stays solid and the paper beside it
// white, bars of every width, in both scan directions.
TEST(PhotoHalftoner, SolidBlackBesidePaperKeepsNoHoles) {
  constexpr int kWidth = 200, kHeight = 64;
  std::vector<uint8_t> levels(static_cast<size_t>(kWidth) * kHeight, 255);
  for (int y = 8; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int bar = x / 25;  // bars 1..8 dots wide, 25 dots apart
      if (x % 25 < bar + 1) levels[static_cast<size_t>(y) * kWidth + x] = 0;
    }
  }
  const std::string bytes = halftonedBytes(kDefaultDotSize, levels, kWidth, kHeight);
  const int rowBytes = (kWidth + 7) / 8;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const bool inked = (static_cast<uint8_t>(bytes[y * rowBytes + x / 8]) >> (7 - x % 8)) & 1;
      ASSERT_EQ(inked, levels[static_cast<size_t>(y) * kWidth + x] == 0) << x << " " << y;
    }
  }
}

}  // namespace
}  // namespace kantero
