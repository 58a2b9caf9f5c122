// SPDX-License-Identifier: Apache-2.0
// The halftoning choices the printing front ends offer by name, typed from
// the CUPS driver's Dither option, and the plain threshold they include.
#include "halftone/dither_choice.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "halftone/halftoner.h"

namespace kantero {
namespace {

TEST(DitherChoice, NamesAndMethodsAreThoseOfTheDriver) {
  struct Row {
    const char* name;
    Dither dither;
    HalftoneMethod method;
  };
  const Row rows[] = {
      {"Knuth", Dither::kKnuth, HalftoneMethod::kKnuth},
      {"Spiral", Dither::kSpiral, HalftoneMethod::kSpiral},
      {"Bayer", Dither::kBayer, HalftoneMethod::kBayer},
      {"ErrorDiffusion", Dither::kErrorDiffusion, HalftoneMethod::kErrorDiffusion},
      {"Photo", Dither::kPhoto, HalftoneMethod::kPhoto},
      {"Threshold", Dither::kThreshold, HalftoneMethod::kThreshold},
  };
  ASSERT_EQ(std::size(kDitherChoices), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(kDitherChoices[i], rows[i].dither);
    EXPECT_STREQ(ditherName(rows[i].dither), rows[i].name);
    EXPECT_EQ(methodOf(rows[i].dither), rows[i].method);
    Dither found = Dither::kKnuth;
    EXPECT_TRUE(ditherOfName(rows[i].name, &found));
    EXPECT_EQ(found, rows[i].dither);
  }
  Dither found = Dither::kBayer;
  EXPECT_TRUE(ditherOfName("errordiffusion", &found));
  EXPECT_EQ(found, Dither::kErrorDiffusion);
  for (const char* unknown : {"Floyd", "", "Knuth "}) {
    found = Dither::kSpiral;
    EXPECT_FALSE(ditherOfName(unknown, &found)) << unknown;
    EXPECT_EQ(found, Dither::kSpiral);
  }
}

// IPP's print-quality and the driver's cupsPrintQuality, as the driver
// file and the README give them: draft the threshold, normal Knuth's
// matrix, high the photo halftone.
TEST(DitherChoice, PrintQualitiesNameTheirHalftone) {
  struct Row {
    const char* name;
    const char* number;
    PrintQuality quality;
    Dither dither;
  };
  const Row rows[] = {
      {"Draft", "3", PrintQuality::kDraft, Dither::kThreshold},
      {"Normal", "4", PrintQuality::kNormal, Dither::kKnuth},
      {"High", "5", PrintQuality::kHigh, Dither::kPhoto},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(static_cast<int>(row.quality), std::stoi(row.number));
    EXPECT_EQ(ditherOfPrintQuality(row.quality), row.dither);
    for (const char* name : {row.name, row.number}) {
      PrintQuality found = PrintQuality::kDraft;
      EXPECT_TRUE(printQualityOfName(name, &found)) << name;
      EXPECT_EQ(found, row.quality);
    }
  }
  PrintQuality found = PrintQuality::kNormal;
  EXPECT_TRUE(printQualityOfName("high", &found));
  EXPECT_EQ(found, PrintQuality::kHigh);
  for (const char* unknown : {"Best", "6", "", "4 "}) {
    found = PrintQuality::kDraft;
    EXPECT_FALSE(printQualityOfName(unknown, &found)) << unknown;
    EXPECT_EQ(found, PrintQuality::kDraft);
  }
}

// A dot wherever the level is 32 or less, whatever its place in the row or
// the row's place in the page.
TEST(DitherChoice, ThresholdInksExactlyTheLevelsUpToTheMiddle) {
  std::unique_ptr<Halftoner> threshold = halftonerFor(HalftoneMethod::kThreshold, {});
  constexpr int kWidth = 65;
  alignas(64) uint8_t levels[kWidth + kLevelRowMargin] = {};
  for (int x = 0; x < kWidth; ++x) levels[x] = static_cast<uint8_t>(x);
  for (int row = 0; row < 9; ++row) {
    uint8_t dots[(kWidth + 7) / 8] = {};
    threshold->halftoneRow(row, levels, kWidth, dots);
    for (int x = 0; x < kWidth; ++x) {
      EXPECT_EQ((dots[x / 8] & (0x80 >> (x % 8))) != 0, x <= 32) << "row " << row << " level " << x;
    }
  }
}

}  // namespace
}  // namespace kantero
