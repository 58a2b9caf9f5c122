// SPDX-License-Identifier: Apache-2.0
// The calibration page of the dot size: the greys its dot models predict
// for its patterns, and the page itself: its size, its solid patches, and
// middle squares that print the grey of the pattern around them through the
// band's own dot model.
#include "halftone/dot_size_calibration.h"

#include <cmath>
#include <vector>

#include "gtest/gtest.h"
#include "halftone/label_font.h"

namespace kantero {
namespace {

// With the 1.41 dot (alpha = pi/8 - 1/4 for each inked side neighbour of a
// white cell, nothing from a corner neighbour):
//   checkerboard: half the cells inked, the others under four sides;
//   one in four: a quarter inked, half under two sides, a quarter clear;
//   three in four: three quarters inked, a quarter under four sides.
TEST(DotSizeCalibration, PatternGreysWorkedByHand) {
  const double alpha = std::acos(-1.0) / 8 - 0.25;
  struct Case {
    int pattern;
    double darkness;
  };
  const Case cases[] = {{0, 1},
                        {1, 0.5 + 0.5 * 4 * alpha},
                        {2, 0.25 + 0.5 * 2 * alpha},
                        {3, 0.75 + 0.25 * 4 * alpha}};
  for (const Case& c : cases) {
    EXPECT_NEAR(DotSizeCalibration::patternGrey(DotSize::kDiameter141, c.pattern),
                255 * (1 - c.darkness), 0.02)
        << c.pattern;
  }
  // A smaller dot leaves more paper, a larger one less.
  EXPECT_GT(DotSizeCalibration::patternGrey(DotSize::kDiameter120, 1),
            DotSizeCalibration::patternGrey(DotSize::kDiameter141, 1));
  EXPECT_LT(DotSizeCalibration::patternGrey(DotSize::kDiameter200, 1),
            DotSizeCalibration::patternGrey(DotSize::kDiameter160, 1));
}

struct Page {
  int width, height;
  std::vector<std::vector<uint8_t>> rows;
  bool inked(int x, int y) const { return (rows[y][x / 8] >> (7 - x % 8)) & 1; }
};

Page printPage(int width) {
  DotSizeCalibration calibration(width);
  Page page{calibration.width(), calibration.height(), {}};
  for (int y = 0; y < page.height; ++y) {
    std::vector<uint8_t> row((page.width + 7) / 8 + 1, 0xA5);
    calibration.dotRow(y, row.data());
    EXPECT_EQ(row.back(), 0xA5) << "row " << y << " written behind its end";
    if (page.width % 8 != 0) {
      EXPECT_EQ(row[page.width / 8] & (0xFF >> (page.width % 8)), 0) << y;
    }
    page.rows.push_back(row);
  }
  return page;
}

TEST(DotSizeCalibration, PageFitsItsWidthAndHoldsFourBands) {
  EXPECT_EQ(DotSizeCalibration(100).width(), 480);
  EXPECT_EQ(DotSizeCalibration(9999).width(), kMaxHalftoneWidth);
  for (int width : {480, 1203, 2400}) {
    const Page page = printPage(width);
    ASSERT_GT(page.height, 4 * page.width / 8) << width;
    // Within the longest paper the printer takes, 3800 rows.
    EXPECT_LT(page.height, 3800) << width;
    // The same page every time.
    const Page again = printPage(width);
    EXPECT_EQ(again.rows, page.rows) << width;
  }
}

// On the 2400-dot page (scale 6, gap 75, patches 257 wide, insets 128):
// each band's solid patch is inked throughout, and the middle square of
// its checkerboard prints, through the band's own dot model, the grey the
// model predicts for the checkerboard; so the square vanishes on the band
// whose model the printer's dot matches.
TEST(DotSizeCalibration, MiddleSquaresPrintThePatternGreyThroughTheirOwnModel) {
  const Page page = printPage(2400);
  const int scale = 6, gap = 75, patch = 257, inset = 128, from = (patch - inset) / 2;
  const int firstBand = 7 * scale + 3 * scale + 7 * scale + 4 * scale + 7 * scale + 2 * scale;
  const int bandHeight = 7 * scale + 2 * scale + patch + 5 * scale;
  for (int band = 0; band < kDotSizeCount; ++band) {
    const DotSize size = static_cast<DotSize>(band);
    const int top = firstBand + band * bandHeight + 7 * scale + 2 * scale;
    for (int y = top; y < top + patch; ++y) {
      for (int x = gap; x < gap + patch; ++x)
        ASSERT_TRUE(page.inked(x, y)) << band << " " << x << " " << y;
    }
    // The checkerboard patch's middle square, 8 dots in from its edges.
    const int left = gap + (patch + gap) + from;
    const DotCoverage& coverage = dotCoverage(size);
    double sum = 0;
    int cells = 0;
    std::vector<uint16_t> covered(page.width);
    for (int y = top + from + 8; y < top + from + inset - 8; ++y) {
      printedRow(coverage, page.rows[y - 1].data(), page.rows[y].data(), page.rows[y + 1].data(),
                 page.width, covered.data());
      for (int x = left + 8; x < left + inset - 8; ++x, ++cells) sum += covered[x];
    }
    const double grey = 255 * (1 - sum / (double{kFullCoverage} * cells));
    EXPECT_NEAR(grey, DotSizeCalibration::patternGrey(size, 1), 2.0) << dotSizeName(size);
  }
  // Each band is labelled with its own dot size, at the gap from the left
  // edge.
  for (int band = 0; band < kDotSizeCount; ++band) {
    const std::string label =
        std::string("DOT ") + dotSizeName(static_cast<DotSize>(band)) + " X PITCH";
    const int top = firstBand + band * bandHeight;
    for (int y = top; y < top + 7 * scale; ++y) {
      for (int x = gap; x < gap + textWidth(label, scale); ++x) {
        ASSERT_EQ(page.inked(x, y), textDotAt(label, scale, x - gap, y - top))
            << label << " " << x << " " << y;
      }
    }
  }
  // The title is there, at the gap from the left edge.
  bool titleInked = false;
  for (int y = 0; y < 7 * scale; ++y) {
    for (int x = gap; x < gap + textWidth("DOT", scale); ++x)
      titleInked = titleInked || page.inked(x, y);
  }
  EXPECT_TRUE(titleInked);
}

}  // namespace
}  // namespace kantero
