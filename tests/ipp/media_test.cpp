// SPDX-License-Identifier: Apache-2.0
// The media of kantero's printers as the application offers them, and the
// part of a page it prints: the figures are worked out by hand from the
// papers' printable areas (-p) and the PWG sheets.
#include "ipp/media.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printer/models/models.h"

namespace kantero {
namespace {

struct ExpectedMedium {
  const char* name;
  int width;  // hundredths of a millimetre
  int length;
};

// In the model's order (-p0 .. -p6, then US Letter and A5). A dot-sized paper's sheet is its area
// rounded up: 2500 dots at 300 dpi are 211.666... mm, 21167 hundredths.
const std::vector<ExpectedMedium> k300 = {
    {"iso_a4_210x297mm", 21000, 29700},
    {"om_paper1_211.67x245.54mm", 21167, 24554},
    {"om_paper2_211.67x321.74mm", 21167, 32174},
    {"jis_b5_182x257mm", 18200, 25700},
    {"om_paper4_211.67x67.74mm", 21167, 6774},
    {"jpn_hagaki_100x148mm", 10000, 14800},
    {"om_postcard-rotated_148x100mm", 14800, 10000},
    {"na_letter_8.5x11in", 21590, 27940},
    {"iso_a5_148x210mm", 14800, 21000},
};
const std::vector<ExpectedMedium> k360 = {
    {"iso_a4_210x297mm", 21000, 29700},
    {"om_paper1_176.39x204.62mm", 17639, 20462},
    {"om_paper2_176.39x268.12mm", 17639, 26812},
    {"jis_b5_182x257mm", 18200, 25700},
    {"om_paper4_176.39x56.45mm", 17639, 5645},
    {"jpn_hagaki_100x148mm", 10000, 14800},
    {"om_postcard-rotated_148x100mm", 14800, 10000},
    {"na_letter_8.5x11in", 21590, 27940},
    {"iso_a5_148x210mm", 14800, 21000},
};

struct ExpectedTable {
  int dpi;
  const std::vector<ExpectedMedium>* media;
  // The widest margins: at 300 dpi B5's and Letter's sides (75 dots) and
  // A5's ends (2480 - 2000 dots halved, 240); at 360 dpi Letter's sides
  // ((3060 - 2400) / 2, 330 dots, 23.283 mm rounded up) and A4's ends (555).
  int sideMargin;
  int endMargin;
};

TEST(MediaTable, OffersEveryPaperWithItsNameSheetAndTheWidestMargins) {
  for (const ExpectedTable& expected :
       {ExpectedTable{300, &k300, 635, 2032}, ExpectedTable{360, &k360, 2329, 3916}}) {
    SCOPED_TRACE(expected.dpi);
    const MediaTable table(kanteroModel(), expected.dpi);
    ASSERT_EQ(table.media().size(), expected.media->size());
    for (size_t i = 0; i < table.media().size(); ++i) {
      const Medium& got = table.media()[i];
      const ExpectedMedium& want = (*expected.media)[i];
      EXPECT_STREQ(got.name, want.name);
      EXPECT_EQ(got.width, want.width) << want.name;
      EXPECT_EQ(got.length, want.length) << want.name;
      EXPECT_EQ(got.paperIndex, static_cast<int>(i));
      EXPECT_EQ(table.find(want.name), &got);
      // The sheet a client renders holds every dot of the area.
      EXPECT_GE(sheetDots(got.width, expected.dpi), got.paper->widthDots) << want.name;
      EXPECT_GE(sheetDots(got.length, expected.dpi), got.paper->heightDots) << want.name;
    }
    EXPECT_EQ(table.sideMargin(), expected.sideMargin);
    EXPECT_EQ(table.endMargin(), expected.endMargin);
    EXPECT_EQ(table.find("na_legal_8.5x14in"), nullptr);
    EXPECT_EQ(table.find(nullptr), nullptr);
  }
}

struct PageCase {
  unsigned width, height;  // the page, dots at 300 dpi
  const char* medium;      // the sheet it is; nullptr for none
};

TEST(MediaTable, KnowsASheetByItsDotsWithinTwoPerCent) {
  const MediaTable table(kanteroModel(), 300);
  const PageCase cases[] = {
      {2480, 3507, "iso_a4_210x297mm"},
      {2479, 3508, "iso_a4_210x297mm"},  // a client that rounds otherwise
      {2149, 3035, "jis_b5_182x257mm"},
      {1181, 1748, "jpn_hagaki_100x148mm"},
      {1748, 1181, "om_postcard-rotated_148x100mm"},
      {2500, 2900, "om_paper1_211.67x245.54mm"},
      {2400, 3100, nullptr},  // the printable area, no sheet
      {2550, 3300, "na_letter_8.5x11in"},
      {1748, 2480, "iso_a5_148x210mm"},
      {2550, 4200, nullptr},  // US Legal, no paper of the printer
  };
  for (const PageCase& c : cases) {
    const Medium* got = table.matchingPage(c.width, c.height);
    if (c.medium == nullptr) {
      EXPECT_EQ(got, nullptr) << c.width << "x" << c.height << " is " << got->name;
    } else {
      ASSERT_NE(got, nullptr) << c.width << "x" << c.height;
      EXPECT_STREQ(got->name, c.medium);
    }
  }
}

struct WindowCase {
  const char* what;
  unsigned width, height;
  int paper;  // -p
  PrintWindow expected;
};

TEST(PrintWindow, CutsThePrintableAreaCentredFromTheSheet) {
  const PrinterModel& model = kanteroModel();
  const WindowCase cases[] = {
      {"A4 sheet at 300 dpi", 2480, 3507, 0, {40, 203, 2400, 3100}},
      {"A4 sheet at 360 dpi", 2976, 4209, 0, {288, 554, 2400, 3100}},
      {"B5 sheet", 2149, 3035, 3, {74, 217, 2000, 2600}},
      {"the printable area itself", 2400, 3100, 0, {0, 0, 2400, 3100}},
      {"a page smaller than the area", 203, 61, 0, {0, 0, 203, 61}},
      {"a page wider, not taller", 2600, 3000, 0, {100, 0, 2400, 3000}},
      {"a paper as large as the model", 3000, 4000, 2, {250, 100, 2500, 3800}},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.what);
    const PrintWindow got =
        printWindow(c.width, c.height, model.papers[static_cast<size_t>(c.paper)], model);
    EXPECT_EQ(got.left, c.expected.left);
    EXPECT_EQ(got.top, c.expected.top);
    EXPECT_EQ(got.width, c.expected.width);
    EXPECT_EQ(got.height, c.expected.height);
  }
}

}  // namespace
}  // namespace kantero
