// SPDX-License-Identifier: Apache-2.0
// Raw RGB pictures with their size files, printed from end to end: the whole
// printer stream and the screen, byte for byte, for enlargement, reduction,
// offsets, grey formulas and methods; the widest rows; files that end early;
// and every kind of size file.
#include <string>
#include <vector>

#include "app/cli_support.h"

namespace kantero::cli {
namespace {

// A raw RGB picture of the swatch colours, and what its pixels print at
// under a colour space (-s) and a curve.
Bytes testPixels(int width, int height) { return swatchRgb(swatchPattern(width, height, 7)); }

LevelPicture testLevels(int width, int height, int colourSpace, const Levels& levels) {
  return levelPicture(width, height, swatchGreys(swatchPattern(width, height, 7), colourSpace),
                      levels);
}

TEST(RawRgb, SmallPicturesPrintByteForByte) {
  struct Case {
    const char* what;
    int width, height;
    std::vector<std::string> options;
    int colourSpace;
    const Levels* levels;
    PageSettings settings;
  };
  const std::vector<Case> cases = {
      // 3 x 2 at -x8: 8 x (2·8 div 3 = 5), rows 0 0 0 1 1, so the progress repeats
      {"enlarged", 3, 2, {"-x8"}, 0, &kCurveA3, {{8, 5}}},
      // 10 x 10 at -x4: 4 x 4, rows 0 2 5 7, so the progress jumps
      {"reduced", 10, 10, {"-x4"}, 0, &kCurveA3, {{4, 4}}},
      // 5 x 3 at -x20: 20 x (60 div 5 = 12)
      {"offsets", 5, 3, {"-x20", "-o300,5"}, 0, &kCurveA3, {{20, 12, 300, 5}}},
      // 5 x 3 at -x9: 9 x (27 div 5 = 5)
      {"offset 256", 5, 3, {"-x9", "-o256,256"}, 0, &kCurveA3, {{9, 5, 256, 256}}},
      {"offset 1", 5, 3, {"-x9", "-o1,1"}, 0, &kCurveA3, {{9, 5, 1, 1}}},
      // 7 x 5 at -x30: 30 x (150 div 7 = 21)
      {"HSV", 7, 5, {"-x30", "-s1"}, 1, &kCurveA3, {{30, 21}}},
      // 7 x 5 at -x33: 33 x (165 div 7 = 23)
      {"Spiral", 7, 5, {"-x33", "-d2"}, 0, &kCurveA3, {{33, 23}, 2}},
      {"Bayer dark", 7, 5, {"-x33", "-d3", "-g1"}, 0, &kCurveB1, {{33, 23}, 3}},
      // 7 x 5 at -y40: (7·40 div 5 = 56) x 40
      {"diffusion light", 7, 5, {"-y40", "-d4", "-g10"}, 0, &kCurveB10, {{56, 40}, 4}},
      // 9 x 4 at -x57: 57 x (228 div 9 = 25)
      {"diffusion HSV", 9, 4, {"-x57", "-d4", "-s1", "-g6"}, 1, &kCurveB6, {{57, 25}, 4}},
      // 6 x 6 in a 17 x 11 box: 6·11 <= 6·17, so the height stays and the
      // width is 6·11 div 6 = 11
      {"Knuth curve 8", 6, 6, {"-x17", "-y11", "-g8"}, 0, &kCurveA8, {{11, 11}}},
      // the widest page, 2500 dots, with the error carried to both margins:
      // paper 1 (2500 x 2900) at full width, 2·2500 div 5 = 1000 rows
      {"full width diffusion", 5, 2, {"-p1", "-d4"}, 0, &kCurveB3, {{2500, 1000}, 4}},
      // paper 6 (1600 x 800): 3·1600 div 4 = 1200 rows do not fit, so 800
      // rows of 4·800 div 3 = 1066 dots, centred at (1600 − 1066) div 2 = 267
      {"paper 6", 4, 3, {"-p6"}, 0, &kCurveA3, {{1066, 800, 267, 0}}},
      // paper 5 (1100 x 1300): full width, 3·1100 div 4 = 825 rows, centred
      // down as asked at (1300 − 825) div 2 = 237
      {"paper 5", 4, 3, {"-p5", "-o-1,-1", "-d4"}, 0, &kCurveB3, {{1100, 825, 0, 237}, 4}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Job job;
    job.write("PIC.Q0", bytesOf(testPixels(k.width, k.height)));
    job.write("PIC.fal", sizeFile(k.width, k.height));
    std::vector<std::string> args = k.options;
    args.push_back("PIC.Q0");
    Outcome o = job.run(args);
    Expected e = expectPage(testLevels(k.width, k.height, k.colourSpace, *k.levels), k.settings,
                            job.charset());
    checkRun(o, job, e);
  }
}

TEST(RawRgb, ProgressRepeatsOnEnlargementAndJumpsOnReduction) {
  Job job;
  job.write("UP.Q0", bytesOf(testPixels(3, 2)));
  job.write("UP.fal", sizeFile(3, 2));
  Outcome up = job.run({"-x8", "UP.Q0"});
  EXPECT_EQ(up.result.out, kBanner + job.prompt() +
                               "  1/  2\r  1/  2\r  1/  2\r  2/  2\r  2/  2\r" + job.finished());
  job.write("DOWN.Q0", bytesOf(testPixels(10, 10)));
  job.write("DOWN.fal", sizeFile(10, 10));
  Outcome down = job.run({"-x4", "DOWN.Q0"});
  EXPECT_EQ(down.result.out,
            kBanner + job.prompt() + "  1/ 10\r  3/ 10\r  6/ 10\r  8/ 10\r" + job.finished());
}

TEST(RawRgb, WidestRowsAndTheFirstTooWide) {
  // 8192 x 8 fits paper 0 (2400 x 3100) at full width, 8·2400 div 8192 =
  // 2 rows, from rows 0 and 4; each read brings one row.
  const Bytes rgb = testPixels(8192, 8);
  const Expected e = expectPage(testLevels(8192, 8, 0, kCurveA3), {{2400, 2}}, Charset::kUtf8);
  ASSERT_EQ(e.exitCode, 0);
  struct Case {
    const char* what;
    size_t bytes;  // how much of the picture the file holds (more: trailing bytes)
  };
  for (const Case& k : {Case{"whole", rgb.size()}, Case{"exactly the needed rows", 5 * 3 * 8192u},
                        Case{"trailing bytes", rgb.size() + 1000}}) {
    SCOPED_TRACE(k.what);
    Job job;
    std::string file = bytesOf(rgb);
    file.resize(k.bytes, '\x55');
    job.write("WIDE.RGB", file);
    job.write("WIDE.fal", sizeFile(8192, 8));
    checkRun(job.run({"WIDE.RGB"}), job, e);
  }

  // One pixel more and not even the first row fits the buffer.
  Job job;
  job.write("WIDER.RGB", bytesOf(testPixels(8193, 8)));
  job.write("WIDER.fal", sizeFile(8193, 8));
  Outcome o = job.run({"WIDER.RGB"});
  EXPECT_EQ(o.result.exitCode, 3) << describe(o);
  EXPECT_EQ(o.result.out, kBanner + job.prompt() + job.line(msg::kQ0Ended));
  expectNoPrinterFile(o);
}

TEST(RawRgb, FileThatEndsEarlyKeepsThePrintedRowsAndEjectsNothing) {
  struct Case {
    const char* what;
    int width, height;
    std::vector<std::string> options;
    double rowsInFile;  // a fraction: the file ends inside a row
    int completeRows;
    PrintSize size;
  };
  const std::vector<Case> cases = {
      // 4 x 6 at -x8: 8 x (6·8 div 4 = 12)
      {"at a row end", 4, 6, {"-x8"}, 3, 3, {8, 12}},
      {"inside a row of the same read", 4, 6, {"-x8"}, 3.5, 3, {8, 12}},
      {"empty", 4, 6, {"-x8"}, 0, 0, {8, 12}},
      {"a lone byte", 4, 6, {"-x8"}, 0.1, 0, {8, 12}},
      // 8 rows of 3000 bytes fill a read; row 8 is the start of a fresh one.
      // Paper 0 at full width: 10·2400 div 1000 = 24 rows.
      {"inside the first row of a fresh read", 1000, 10, {}, 8.5, 8, {2400, 24}},
      // one row per read; row 4 is needed, row 0 printed before
      {"inside a needed wide row", 8192, 8, {}, 4.5, 4, {2400, 2}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Job job;
    const Bytes rgb = testPixels(k.width, k.height);
    std::string file = bytesOf(rgb);
    file.resize(static_cast<size_t>(k.rowsInFile * 3 * k.width));
    job.write("PIC.Q0", file);
    job.write("PIC.fal", sizeFile(k.width, k.height));
    std::vector<std::string> args = k.options;
    args.push_back("PIC");
    LevelPicture picture = testLevels(k.width, k.height, 0, kCurveA3);
    picture.rowsInFile = k.completeRows;
    Expected e = expectPage(picture, {k.size}, job.charset());
    ASSERT_EQ(e.exitCode, 3);
    checkRun(job.run(args), job, e);
  }
}

TEST(RawRgb, MissingPixelFileAfterThePrinterIsReady) {
  Job job;
  job.write("PIC.fal", sizeFile(4, 3));
  Outcome o = job.run({"PIC.Q0"});
  EXPECT_EQ(o.result.exitCode, 2);
  EXPECT_EQ(o.result.out, kBanner + job.prompt() + job.line(msg::kQ0Open));
  expectNoPrinterFile(o);
}

// /proc/self/mem opens for reading, and reading at offset 0 fails.
TEST(RawRgb, ReadErrorIsNotAnEarlyEnd) {
  Job job;
  ASSERT_EQ(symlink("/proc/self/mem", job.file("MEM.Q0").c_str()), 0);
  job.write("MEM.fal", sizeFile(4, 3));
  Outcome o = job.run({"-x8", "-o0,5", "MEM.Q0"});
  EXPECT_EQ(o.result.exitCode, 3) << describe(o);
  EXPECT_EQ(o.result.out, kBanner + job.prompt() + job.line(msg::kQ0ReadError));
  expectNoPrinterFile(o);
}

TEST(RawRgb, SizeFiles) {
  struct Case {
    const char* what;
    std::optional<std::string> content;  // nullopt: no size file
    const char* message;                 // nullptr: a 4 x 3 picture prints
  };
  const std::string a126(126, 'a'), a127(127, 'a'), a200(200, 'a');
  const std::vector<Case> cases = {
      {"blank", "PIC\n4 3\n", nullptr},
      {"tab", "PIC\n4\t3\n", nullptr},
      {"more blanks and text behind", "PIC\n   4    3   and more\n", nullptr},
      {"signs", "PIC\n+4 +3\n", nullptr},
      {"fraction behind", "PIC\n4 3.9\n", nullptr},
      {"empty first line, no last line end", "\n4 3", nullptr},
      {"CR LF", "PIC\r\n4 3\r\n", nullptr},
      {"third line ignored", "PIC\n4 3\n5 5 not read\n", nullptr},
      {"Ctrl-Z after the numbers",
       "PIC\n4 3\x1a"
       "5 5",
       nullptr},
      {"first line of 126", a126 + "\n4 3\n", nullptr},
      // the read of line 2 goes on inside line 1
      {"first line of 127 then the numbers", a127 + "4 3\n", nullptr},
      {"first line of 127", a127 + "\n4 3\n", msg::kFalBad},
      {"first line of 200", a200 + "\n4 3\n", msg::kFalBad},
      {"comma", "PIC\n4,3\n", msg::kFalBad},
      {"numbers on two lines", "PIC\n4\n3\n", msg::kFalBad},
      {"Ctrl-Z between the numbers", "PIC\n4\x1a 3\n", msg::kFalBad},
      {"text first", "PIC\nsize 4 3\n", msg::kFalBad},
      {"empty second line", "PIC\n\n4 3\n", msg::kFalBad},
      {"one line", "PIC\n", msg::kFalRead},
      {"one line, no line end", "PIC 4 3", msg::kFalRead},
      {"empty", "", msg::kFalRead},
      {"Ctrl-Z before line 2",
       "PIC\n\x1a"
       "4 3\n",
       msg::kFalRead},
      {"Ctrl-Z in line 1", "P\x1aIC\n4 3\n", msg::kFalRead},
      {"missing", std::nullopt, msg::kFalOpen},
      // sizes the page layout cannot take
      {"zero width", "PIC\n0 3\n", msg::kFalBad},
      {"zero height", "PIC\n4 0\n", msg::kFalBad},
      {"negative width", "PIC\n-5 10\n", msg::kFalBad},
      {"negative height", "PIC\n4 -3\n", msg::kFalBad},
      {"width above 32767", "PIC\n32768 3\n", msg::kFalBad},
      {"height above 32767", "PIC\n4 40000\n", msg::kFalBad},
      {"width that wraps to 4", "PIC\n65540 3\n", msg::kFalBad},
      {"height that wraps to 3", "PIC\n4 65539\n", msg::kFalBad},
  };
  const Bytes rgb = testPixels(4, 3);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Job job;
    job.write("PIC.Q0", bytesOf(rgb));
    if (k.content) job.write("PIC.fal", *k.content);
    Outcome o = job.run({"-x8", "PIC.Q0"});
    if (k.message == nullptr) {
      // 4 x 3 at -x8: 8 x (3·8 div 4 = 6)
      checkRun(o, job, expectPage(testLevels(4, 3, 0, kCurveA3), {{8, 6}}, job.charset()));
    } else {
      EXPECT_EQ(o.result.exitCode, 4) << describe(o);
      EXPECT_EQ(o.result.out, kBanner + job.prompt() + job.line(k.message));
      expectNoPrinterFile(o);
    }
  }
}

TEST(RawRgb, SizeFileIsNamedAfterThePicture) {
  struct Case {
    std::string argument, pixelFile, sizeFile;
  };
  const std::vector<Case> cases = {
      {"PIC", "PIC.Q0", "PIC.fal"},
      {"pic.rgb", "pic.rgb", "pic.fal"},
      {"CAT.OLD.Q0", "CAT.OLD.Q0", "CAT.OLD.fal"},
      {"v1.0/CAT", "v1.0/CAT.Q0", "v1.0/CAT.fal"},
  };
  const Bytes rgb = testPixels(4, 3);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.argument);
    Job job;
    mkdir(job.file("v1.0").c_str(), 0700);
    job.write(k.pixelFile, bytesOf(rgb));
    job.write(k.sizeFile, sizeFile(4, 3));
    checkRun(job.run({"-x8", k.argument}), job,
             expectPage(testLevels(4, 3, 0, kCurveA3), {{8, 6}}, job.charset()));
  }
}

}  // namespace
}  // namespace kantero::cli
