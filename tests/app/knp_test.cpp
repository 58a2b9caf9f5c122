// SPDX-License-Identifier: Apache-2.0
// KNP picture files named on the command line: grey and palette pictures
// printed byte for byte, every refusal of a bad file in its order, files that
// end early, the widest rows, and trailing data.
#include <string>
#include <vector>

#include "app/cli_support.h"

namespace kantero::cli {
namespace {

// A palette picture of the swatch colours, and its greys under a colour
// space (-s).
std::string palettePicture(int width, int height) {
  return knpPalette(width, height, swatchPalette(),
                    paletteIndices(swatchPattern(width, height, 7)));
}

Bytes paletteGreys(int width, int height, int colourSpace) {
  return swatchGreys(swatchPattern(width, height, 7), colourSpace);
}

TEST(KnpPicture, GreyAndPalettePicturesPrintByteForByte) {
  struct Case {
    const char* what;
    std::string file;
    LevelPicture picture;
    std::vector<std::string> options;
    PageSettings settings;
  };
  const Bytes big = swatchGreyPixels(23, 17);
  const std::vector<Case> cases = {
      // the smallest picture: 13 bytes, fitted to the whole width of paper 0
      // (2400 x 3100), 1·2400 div 1 = 2400 rows
      {"1 x 1 grey", knpGrey(1, 1, {128}), levelPicture(1, 1, {128}, kCurveA3), {}, {{2400, 2400}}},
      {"1 x 1 grey, -x3",
       knpGrey(1, 1, {77}),
       levelPicture(1, 1, {77}, kCurveA3),
       {"-x3"},
       {{3, 3}}},
      {"2 x 2 palette",
       palettePicture(2, 2),
       levelPicture(2, 2, paletteGreys(2, 2, 0), kCurveA3),
       {"-x21"},
       {{21, 21}}},
      {"2 x 2 palette HSV",
       palettePicture(2, 2),
       levelPicture(2, 2, paletteGreys(2, 2, 1), kCurveA3),
       {"-x21", "-s1"},
       {{21, 21}}},
      // paper 6 (1600 x 800): 17·1600 div 23 = 1182 rows do not fit, so 800
      // rows of 23·800 div 17 = 1082 dots, centred at (1600 − 1082) div 2 =
      // 259; the -1 for the rows centres nothing in this case
      {"grey, diffusion",
       knpGrey(23, 17, big),
       levelPicture(23, 17, big, kCurveB3),
       {"-d4", "-o-1,-1", "-p6"},
       {{1082, 800, 259, 0}, 4}},
      // 23 x 17 at -x100: 100 x (1700 div 23 = 73)
      {"palette, Bayer",
       palettePicture(23, 17),
       levelPicture(23, 17, paletteGreys(23, 17, 0), kCurveB7),
       {"-d3", "-g7", "-x100", "-o7,9"},
       {{100, 73, 7, 9}, 3}},
      // 23 x 17 at -x50: 50 x (850 div 23 = 36)
      {"trailing data",
       knpGrey(23, 17, big) + std::string(5000, '\x7f'),
       levelPicture(23, 17, big, kCurveA3),
       {"-x50"},
       {{50, 36}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Job job;
    job.write("PIC.KNP", k.file);
    std::vector<std::string> args = k.options;
    args.push_back("PIC.KNP");
    checkRun(job.run(args), job, expectPage(k.picture, k.settings, job.charset(), msg::kTempEnded));
  }
}

TEST(KnpPicture, SizesOfTheSmallestFiles) {
  EXPECT_EQ(knpGrey(1, 1, {0}).size(), 13u);
  EXPECT_EQ(knpPalette(2, 2, swatchPalette(), Bytes(4, 0)).size(), 784u);
}

// Palette entry 5 is pure red: grey 77 under NTSC and 85 under HSV, so a
// palette picture of index 5 prints exactly as a grey picture of that value.
TEST(KnpPicture, PaletteEntryTurnsGreyByTheChosenFormula) {
  Bytes palette = swatchPalette();
  palette[15] = 255;
  palette[16] = 0;
  palette[17] = 0;
  struct Case {
    const char* colourSpace;
    uint8_t grey;
  };
  for (const Case& k : {Case{"-s0", 77}, Case{"-s1", 85}}) {
    SCOPED_TRACE(k.colourSpace);
    Job job;
    job.write("PAL.KNP", knpPalette(6, 5, palette, Bytes(30, 5)));
    job.write("GREY.KNP", knpGrey(6, 5, Bytes(30, k.grey)));
    Outcome fromPalette = job.run({k.colourSpace, "-x40", "PAL.KNP"});
    Outcome fromGrey = job.run({k.colourSpace, "-x40", "GREY.KNP"});
    ASSERT_EQ(fromPalette.result.exitCode, 0) << describe(fromPalette);
    EXPECT_TRUE(sameBytes(fromPalette.printer, fromGrey.printer));
    // and neither matches the neighbouring grey values
    job.write("NEAR.KNP", knpGrey(6, 5, Bytes(30, static_cast<uint8_t>(k.grey + 3))));
    EXPECT_NE(job.run({k.colourSpace, "-x40", "NEAR.KNP"}).printer, fromPalette.printer);
  }
}

TEST(KnpPicture, BadFilesAreRefusedInOrderBeforeAnyRow) {
  const std::string pixel(1, '\x40');
  const std::string palette(768, '\x10');
  auto withByte = [](std::string s, size_t at, char value) {
    s[at] = value;
    return s;
  };
  const std::string good = knpHeader(1, 1, 8);
  struct Case {
    const char* what;
    std::string file;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"empty", "", msg::kTempRead},
      {"11 bytes", good.substr(0, 11), msg::kTempRead},
      {"11 bytes with a bad magic", knpHeader(1, 1, 8, "zorvik").substr(0, 11), msg::kTempRead},
      {"lower-case magic", knpHeader(1, 1, 8, "zorvik") + pixel, msg::kTempBad},
      {"magic byte 0 changed", withByte(good, 0, 'X') + pixel, msg::kTempBad},
      {"magic byte 1 changed", withByte(good, 1, 'o') + pixel, msg::kTempBad},
      {"magic byte 2 changed", withByte(good, 2, 'P') + pixel, msg::kTempBad},
      {"magic byte 3 changed", withByte(good, 3, '\0') + pixel, msg::kTempBad},
      {"magic byte 4 changed", withByte(good, 4, 'J') + pixel, msg::kTempBad},
      {"magic byte 5 changed", withByte(good, 5, 'k') + pixel, msg::kTempBad},
      {"pixel kind 08 01", knpHeader(1, 1, 0x108) + pixel, msg::kTempBad},
      {"pixel kind 00 08", knpHeader(1, 1, 0x800) + pixel, msg::kTempBad},
      {"pixel kind 1", knpHeader(1, 1, 1) + palette + pixel, msg::kTempBad},
      {"pixel kind FF FF", knpHeader(1, 1, 0xFFFF) + pixel, msg::kTempBad},
      // the kind is looked at before the palette is read
      {"bad kind, nothing behind", knpHeader(1, 1, 7), msg::kTempBad},
      {"bad magic and bad kind", knpHeader(1, 1, 3, "ZORVIX") + pixel, msg::kTempBad},
      {"no palette", knpHeader(1, 1, 0), msg::kTempRead},
      {"short palette", knpHeader(1, 1, 0) + palette.substr(0, 767), msg::kTempRead},
      // sizes the page layout cannot take
      {"width 0", knpHeader(0, 1, 8) + pixel, msg::kTempBad},
      {"height 0", knpHeader(1, 0, 8) + pixel, msg::kTempBad},
      {"width -1", knpHeader(0xFFFF, 1, 8) + pixel, msg::kTempBad},
      {"height -32768", knpHeader(1, 0x8000, 8) + pixel, msg::kTempBad},
      {"palette picture of width 0", knpHeader(0, 2, 0) + palette + pixel, msg::kTempBad},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Job job;
    job.write("BAD.KNP", k.file);
    Outcome o = job.run({"BAD.KNP"});
    EXPECT_EQ(o.result.exitCode, 4) << describe(o);
    EXPECT_EQ(o.result.out, kBanner + job.prompt() + job.line(k.message));
    expectNoPrinterFile(o);
  }
}

TEST(KnpPicture, MissingFileCannotBeOpened) {
  Job job;
  Outcome o = job.run({"NONE.KNP"});
  EXPECT_EQ(o.result.exitCode, 2);
  EXPECT_EQ(o.result.out, kBanner + job.prompt() + job.line(msg::kTempOpen));
  expectNoPrinterFile(o);
}

TEST(KnpPicture, FileThatEndsEarlyKeepsThePrintedRows) {
  const Bytes pixels = swatchGreyPixels(4, 6);
  struct Case {
    const char* what;
    std::string file;
    int completeRows;
  };
  const std::string grey = knpGrey(4, 6, pixels);
  const std::string pal = palettePicture(4, 6);
  const std::vector<Case> cases = {
      {"grey, three rows", grey.substr(0, 12 + 12), 3},
      {"grey, inside row 3", grey.substr(0, 12 + 14), 3},
      {"grey, no rows", grey.substr(0, 12), 0},
      {"palette, two rows", pal.substr(0, 780 + 8), 2},
      {"palette, no rows", pal.substr(0, 780), 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Job job;
    job.write("CUT.KNP", k.file);
    const bool palette = k.file.size() >= 780;
    LevelPicture picture = levelPicture(4, 6, palette ? paletteGreys(4, 6, 0) : pixels, kCurveA3);
    picture.rowsInFile = k.completeRows;
    // 4 x 6 at -x8: 8 x (6·8 div 4 = 12)
    Expected e = expectPage(picture, {{8, 12}}, job.charset(), msg::kTempEnded);
    ASSERT_EQ(e.exitCode, 3);
    checkRun(job.run({"-x8", "CUT.KNP"}), job, e);
  }
}

TEST(KnpPicture, WidestRowAndTheFirstTooWide) {
  // 24576 x 11 fits paper 0 (2400 x 3100) at full width, 11·2400 div 24576
  // = 1 row; one read brings the one row needed.
  const Bytes pixels = swatchGreyPixels(24576, 11);
  Job job;
  job.write("W.KNP", knpGrey(24576, 11, Bytes(pixels.begin(), pixels.begin() + 24576)));
  checkRun(job.run({"W.KNP"}), job,
           expectPage(levelPicture(24576, 11, pixels, kCurveA3), {{2400, 1}}, job.charset(),
                      msg::kTempEnded));

  job.write("X.KNP", knpGrey(24577, 11, swatchGreyPixels(24577, 11)));
  Outcome o = job.run({"X.KNP"});
  EXPECT_EQ(o.result.exitCode, 3) << describe(o);
  EXPECT_EQ(o.result.out, kBanner + job.prompt() + job.line(msg::kTempEnded));
  expectNoPrinterFile(o);
}

TEST(KnpPicture, ReductionReadsEveryRowAndPrintsEveryOther) {
  // 3 x 1000 printed 500 rows high, (3·500 div 1000 = 1) dot wide: rows 0,
  // 2, ..., 998, last progress 999/1000.
  const Bytes pixels = swatchGreyPixels(3, 1000);
  Job job;
  job.write("TALL.KNP", knpGrey(3, 1000, pixels));
  Outcome o = job.run({"-y500", "TALL.KNP"});
  Expected e = expectPage(levelPicture(3, 1000, pixels, kCurveA3), {{1, 500}}, job.charset());
  checkRun(o, job, e);
  EXPECT_NE(o.result.out.find("997/1000\r999/1000\r" + job.finished()), std::string::npos);
}

TEST(KnpPicture, WhitePicturePrintsNoDotsWithAnyBuiltInTable) {
  Job job;
  job.write("WHITE.KNP", knpGrey(16, 8, Bytes(128, 255)));
  for (int method = 1; method <= 4; ++method) {
    for (int curve = 1; curve <= 10; ++curve) {
      const std::string d = "-d" + std::to_string(method), g = "-g" + std::to_string(curve);
      SCOPED_TRACE(d + " " + g);
      Outcome o = job.run({d, g, "-x64", "WHITE.KNP"});
      ASSERT_EQ(o.result.exitCode, 0) << describe(o);
      PrintedPage page = readPage(o.printer);
      EXPECT_EQ(page.error, "");
      EXPECT_EQ(page.rows.size(), 32u);
      for (const PrintedRow& row : page.rows) {
        EXPECT_EQ(row.dots, Bytes(8, 0));
      }
      EXPECT_EQ(page.ejects, 1);
    }
  }
}

}  // namespace
}  // namespace kantero::cli
