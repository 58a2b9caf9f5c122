// SPDX-License-Identifier: Apache-2.0
// The user's own dither file (-d0) and density file (-g0): every layout and
// every flaw of the text, the names they are looked up by, and the order in
// which the two are read.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "app/cli_support.h"

namespace kantero::cli {
namespace {

// A matrix of distinct thresholds with no symmetry, so a misplaced entry
// shows in the dots.
Matrix testMatrix() {
  // 23 is odd and so shares no factor with 64, which makes k * 23 + 5 mod 64 run through 0 to 63
  // once each: 5, 28, 51, 10 and so on. Each entry is therefore a valid threshold, and no two
  // cells can be swapped unnoticed.
  Matrix m{};
  for (int k = 0; k < 64; ++k) m[k] = (k * 23 + 5) % 64;
  return m;
}

// Joins the values into the text of a table file. With perLine 0 the text ends right behind the
// last number, which lets a case glue text to it; with perLine 8, 64 values end in a line end but
// 65 do not.
std::string numbers(const std::vector<int>& values, const std::string& separator, int perLine = 0,
                    const std::string& lineEnd = "\n") {
  std::string s;
  for (size_t i = 0; i < values.size(); ++i) {
    s += std::to_string(values[i]);
    // The line end takes the separator's place, so with perLine 1 the separator is never used and
    // may be empty.
    if (perLine > 0 && (i + 1) % perLine == 0) {
      s += lineEnd;
    } else if (i + 1 < values.size()) {
      s += separator;
    }
  }
  return s;
}

std::vector<int> asVector(const Matrix& m) { return std::vector<int>(m.begin(), m.end()); }

// Runs the ramp page with one dither text per case. A good text has to show up in the printed
// dots, a flawed one has to stop the run with its message before a printer file exists.
TEST(DitherFile, LayoutsAndFlaws) {
  const std::vector<int> m = asVector(testMatrix());
  // Works on a copy of the good matrix, so a case differs from it in one entry and a refusal can
  // only come from that entry.
  auto replaced = [&](int at, int value) {
    std::vector<int> v = m;
    v[at] = value;
    return v;
  };
  std::vector<int> first63(m.begin(), m.end() - 1);
  std::vector<int> sixtyFive = m;
  sixtyFive.push_back(99);  // never read, so never refused
  const std::string all = numbers(m, " ");
  // The expected matrix defaults to the test matrix. Cases that are refused never look at it, and
  // just the flat one names its own.
  struct Case {
    const char* what;
    std::string content;
    bool loads;
    Matrix matrix = testMatrix();
  };
  // 64 equal thresholds are no permutation of 0 to 63, yet they load: range and count are checked,
  // not distinctness.
  Matrix flat{};
  flat.fill(32);
  // The large values are chosen to look valid once cut short: 65536 is 2^16 and leaves 0, 65599 is
  // 2^16 + 63 and leaves 63, 4294967296 is 2^32 and leaves 0 in 32 bits. The glued case turns "5
  // 28" into "5a 28", while the same kind of text behind the 64th number is harmless because
  // reading has stopped. The 7 behind Ctrl-Z is in range and would complete the matrix, so the
  // refusal shows that nothing behind Ctrl-Z counts.
  const std::vector<Case> cases = {
      {"8 lines of 8", numbers(m, " ", 8), true},
      {"64 lines", numbers(m, "", 1), true},
      {"one line", all, true},
      {"one line, no line end", numbers(m, "  "), true},
      {"CR LF lines", numbers(m, " ", 8, "\r\n"), true},
      {"tabs and blank lines", "\n\n\t" + numbers(m, "\t\n ", 0) + "\n\n", true},
      {"65 numbers", numbers(sixtyFive, " ", 8), true},
      {"text behind the 64th", all + "\nthat was the matrix, 1 2 3", true},
      {"text glued to the 64th", all + "abc", true},
      {"Ctrl-Z behind the 64th",
       all + "\x1a"
             "garbage",
       true},
      {"signs", "+" + numbers(m, " +"), true},
      {"64 copies of 32", numbers(std::vector<int>(64, 32), " "), true, flat},
      {"63 numbers", numbers(first63, " ", 8), false},
      {"63 numbers and text", numbers(first63, " ") + " end", false},
      {"a 64", numbers(replaced(40, 64), " "), false},
      {"a -1", numbers(replaced(3, -1), " "), false},
      {"the last one 64", numbers(replaced(63, 64), " "), false},
      {"65536, which wraps to 0", numbers(replaced(10, 65536), " "), false},
      {"65599, which wraps to 63", numbers(replaced(10, 65599), " "), false},
      {"a number beyond 32 bits",
       "4294967296 " + numbers(std::vector<int>(m.begin() + 1, m.end()), " "), false},
      {"commas", numbers(m, ","), false},
      {"commas and blanks", numbers(m, ", "), false},
      {"glued to text", numbers(m, " ").replace(all.find(' '), 1, "a "), false},
      {"Ctrl-Z before the 64th",
       numbers(first63, " ") + "\x1a"
                               " 7",
       false},
      {"a dot", "1.5 " + all, false},
      {"empty", "", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Job job;
    job.write("M.dth", k.content);
    // No picture M is written: on the ramp page the name serves to find M.dth.
    Outcome o = job.run({"-t2", "-d0", "M"});
    if (k.loads) {
      EXPECT_EQ(o.result.exitCode, 0) << describe(o);
      EXPECT_EQ(o.result.out, kBanner + job.prompt() + job.finished());
      EXPECT_TRUE(sameBytes(o.printer, expectRampPage(0, k.matrix)));
    } else {
      EXPECT_EQ(o.result.exitCode, 4) << describe(o);
      EXPECT_EQ(o.result.out, kBanner + job.line(msg::kDitherBad));
      EXPECT_FALSE(o.printerCreated);
    }
  }
}

// The dither name is the file name with its last extension replaced: M.X.JPG gives M.X.dth, and
// the dot in dir.x is not taken for an extension. M.Q0 therefore leads to M.dth, and a file called
// M.Q0.dth is not found. The KANTERO.DTH case needs a file system that tells upper from lower
// case.
TEST(DitherFile, NamedAfterTheFileOrKanteroForTheRamp) {
  const std::string matrix = numbers(asVector(testMatrix()), " ", 8);
  struct Case {
    std::vector<std::string> args;
    std::string ditherFile;  // where the matrix lies; empty: nowhere
    bool loads;
  };
  const std::vector<Case> cases = {
      {{"-t2", "-d0"}, "KANTERO.dth", true},
      {{"-t2", "-d0"}, "KANTERO.DTH", false},  // the name is KANTERO.dth exactly
      {{"-t2", "-d0"}, "", false},
      {{"-t2", "-d0", "M"}, "M.dth", true},
      {{"-t2", "-d0", "M.X.JPG"}, "M.X.dth", true},
      {{"-t2", "-d0", "dir.x/M"}, "dir.x/M.dth", true},
      {{"-t2", "-d0", "M.JPEG"}, "M.dth", true},  // no class asked on the ramp's path
      {{"-t2", "-d0", "M.Q0"}, "M.Q0.dth", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(joined(k.args) + " with " + k.ditherFile);
    Job job;
    // Has to exist before the write below, since one case puts its matrix inside it.
    mkdir(job.file("dir.x").c_str(), 0700);
    if (!k.ditherFile.empty()) job.write(k.ditherFile, matrix);
    Outcome o = job.run(k.args);
    if (k.loads) {
      EXPECT_EQ(o.result.exitCode, 0) << describe(o);
      EXPECT_TRUE(sameBytes(o.printer, expectRampPage(0, testMatrix())));
    } else {
      EXPECT_EQ(o.result.exitCode, 4) << describe(o);
      // A table under the wrong name gives the message for a file that cannot be opened, not the
      // one for bad contents.
      EXPECT_EQ(o.result.out, kBanner + job.line(msg::kDitherOpen));
      EXPECT_FALSE(o.printerCreated);
    }
  }
}

// A 256 x 4 raw RGB picture whose column k is (k, k, k), grey k under NTSC
// ((10·k + 5) div 10 = k), printed 256 dots wide (4·256 div 256 = 4 rows):
// each column shows its own entry of the density table.
Bytes greyRamp() {
  // Four identical rows of 256 pixels, three equal bytes a pixel, make 3072 bytes without any
  // header.
  Bytes rgb;
  for (int y = 0; y < 4; ++y) {
    for (int k = 0; k < 256; ++k) rgb.insert(rgb.end(), 3, static_cast<uint8_t>(k));
  }
  return rgb;
}

using DensityTable = std::array<int, 256>;

// The numbers the density tables that print are made of, each with the
// level it scales to, v·65 div 256: 37·65 = 2405 gives 9, 100·65 = 6500
// gives 25, 128·65 = 8320 gives 32, 200·65 = 13000 gives 50, 254·65 =
// 16510 and 255·65 = 16575 give 64.
constexpr std::array<int, 7> kDensityNumbers = {0, 37, 100, 128, 200, 254, 255};
// Looked up with at(), which throws for a number not listed, so a table given to rampThrough may
// hold these seven numbers and no others.
const std::map<int, int> kScaledLevel = {{0, 0},    {37, 9},   {100, 25}, {128, 32},
                                         {200, 50}, {254, 64}, {255, 64}};

// The table whose entry k is number (step·k + first) mod 7 of those.
DensityTable densityNumbers(int step, int first) {
  // A step that is no multiple of 7 visits all seven numbers before repeating, so neighbouring
  // columns differ. Step 1 from 0 gives 0, 37, 100 and onwards; step 6 from 3 goes backwards: 128,
  // 100, 37, 0, 255, 254, 200.
  DensityTable t{};
  for (int k = 0; k < 256; ++k) t[k] = kDensityNumbers[(step * k + first) % 7];
  return t;
}

// The ramp as it prints with the table: column k at the level of entry k.
LevelPicture rampThrough(const DensityTable& table) {
  // The levels are stored row by row, and the four rows are alike because the picture's are.
  LevelPicture p{256, 4, {}, -1};
  for (int y = 0; y < 4; ++y) {
    for (int k = 0; k < 256; ++k)
      p.levels.push_back(static_cast<uint8_t>(kScaledLevel.at(table[k])));
  }
  return p;
}

// The counterpart of the dither test for 256 numbers from 0 to 255. The picture is the same
// throughout, so a change in the printed dots comes from the table.
TEST(DensityFile, LayoutsAndFlaws) {
  DensityTable identity{}, white{}, black{}, lastZero{};
  for (int k = 0; k < 256; ++k) {
    identity[k] = k;
    white[k] = 255;
    black[k] = 0;
    // Ends in 0 behind 255 entries of 200, so a valid last number of zero has to be told from a
    // missing one.
    lastZero[k] = k == 255 ? 0 : 200;
  }
  const DensityTable inTurn = densityNumbers(1, 0), backwards = densityNumbers(6, 3);
  auto list = [](const DensityTable& a) { return std::vector<int>(a.begin(), a.end()); };
  // Starts from the identity table, whose entries are all in range. It is used for refused texts
  // alone, because rampThrough could not look up most of its numbers.
  auto replaced = [&](int at, int value) {
    std::vector<int> v = list(identity);
    v[at] = value;
    return v;
  };
  std::vector<int> first255(identity.begin(), identity.end() - 1);
  struct Case {
    const char* what;
    std::string content;
    std::optional<DensityTable> table;  // nullopt: refused
  };
  // 65791 is 2^16 + 255 and would pass as 255 if cut to 16 bits. The 999 behind the 256th number
  // is out of range but never read. The literal is split after \x1a because the digits of 255
  // would otherwise be taken into the hex escape.
  const std::vector<Case> cases = {
      {"16 a line", numbers(list(inTurn), " ", 16), inTurn},
      {"16 a line, CR LF", numbers(list(backwards), " ", 16, "\r\n"), backwards},
      {"all 255", numbers(list(white), "\n"), white},
      {"all 0", numbers(list(black), "\t"), black},
      {"last number 0", numbers(list(lastZero), " "), lastZero},
      {"text behind the 256th", numbers(list(inTurn), " ") + " 999 more", inTurn},
      {"255 numbers", numbers(first255, " "), std::nullopt},
      {"the 200th is 256", numbers(replaced(199, 256), " "), std::nullopt},
      {"a -1", numbers(replaced(0, -1), " "), std::nullopt},
      {"65791, which wraps to 255", numbers(replaced(7, 65791), " "), std::nullopt},
      {"commas", numbers(list(identity), ","), std::nullopt},
      {"Ctrl-Z before the 256th",
       numbers(first255, " ") + "\x1a"
                                "255",
       std::nullopt},
      {"empty", "", std::nullopt},
  };
  const Bytes ramp = greyRamp();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Job job;
    job.write("RAMP.Q0", bytesOf(ramp));
    // The 256 4 here has to match the width and height that greyRamp builds.
    job.write("RAMP.fal", "ramp\n256 4\n");
    job.write("RAMP.gma", k.content);
    Outcome o = job.run({"-g0", "-x256", "RAMP.Q0"});
    if (k.table) {
      Expected e = expectPage(rampThrough(*k.table), {{256, 4}}, job.charset());
      EXPECT_EQ(o.result.exitCode, 0) << describe(o);
      EXPECT_TRUE(sameBytes(o.result.out, kBanner + job.prompt() + e.screen));
      EXPECT_TRUE(sameBytes(o.printer, e.printer));
    } else {
      EXPECT_EQ(o.result.exitCode, 4) << describe(o);
      EXPECT_EQ(o.result.out, kBanner + job.line(msg::kGammaBad));
      EXPECT_FALSE(o.printerCreated);
    }
  }
}

// The expected levels are worked out once from the table and do not depend on the method; just the
// method handed to expectPage changes. Method 0 is left out as it would need a dither file too.
TEST(DensityFile, ServesEveryMethodInPlaceOfTheCurves) {
  const DensityTable table = densityNumbers(3, 1);
  std::string text;
  for (int v : table) text += std::to_string(v) + " ";
  const Bytes ramp = greyRamp();
  for (int method = 1; method <= 4; ++method) {
    SCOPED_TRACE("-d" + std::to_string(method));
    Job job;
    job.write("RAMP.Q0", bytesOf(ramp));
    job.write("RAMP.fal", "ramp\n256 4\n");
    job.write("RAMP.gma", text);
    Outcome o = job.run({"-g0", "-d" + std::to_string(method), "-x256", "RAMP.Q0"});
    Expected e = expectPage(rampThrough(table), {{256, 4}, method}, job.charset());
    EXPECT_EQ(o.result.exitCode, 0) << describe(o);
    EXPECT_TRUE(sameBytes(o.printer, e.printer));
  }
}

TEST(DensityFile, ScaledTableGivesTheLevelOfEachGrey) {
  // With 64 copies of 32 as the matrix a column is inked exactly when its
  // level is 32 or less. The identity table gives grey k the level
  // k·65 div 256, which is 32 for grey 129 (8385 div 256) and 33 for grey
  // 130 (8450 div 256): greys 0 to 129 are inked, 130 to 255 not.
  std::string identity;
  for (int k = 0; k < 256; ++k) identity += std::to_string(k) + "\n";
  const Bytes ramp = greyRamp();
  Job job;
  job.write("RAMP.Q0", bytesOf(ramp));
  job.write("RAMP.fal", "ramp\n256 4\n");
  job.write("RAMP.gma", identity);
  // With one threshold everywhere, a dot's place in the matrix has no influence and the level
  // alone decides.
  job.write("RAMP.dth", numbers(std::vector<int>(64, 32), " "));
  Outcome o = job.run({"-g0", "-d0", "-x256", "RAMP.Q0"});
  ASSERT_EQ(o.result.exitCode, 0) << describe(o);
  PrintedPage page = readPage(o.printer);
  // Stops the test here if rows are missing, since the loop below indexes row 2.
  ASSERT_EQ(page.rows.size(), 4u);
  for (int k = 0; k < 256; ++k) {
    EXPECT_EQ(dotAt(page.rows[2].dots, k), k <= 129) << "grey " << k;
  }
}

// Pairs states of the two files so that the message tells which was read first: when both are
// missing or bad, the dither file's message is the one shown.
TEST(ExternalTables, DitherFileIsReadFirstAndAloneDecidesWhenBad) {
  const std::string goodDither = numbers(asVector(testMatrix()), " ", 8);
  const DensityTable density = densityNumbers(5, 2);
  std::string goodDensity;
  for (int v : density) goodDensity += std::to_string(v) + " ";
  // kMissing writes no file at all, and kFifo puts a pipe without a writer in the density file's
  // place.
  enum Density { kGood, kMissing, kBad, kFifo };
  struct Case {
    const char* what;
    std::optional<std::string> dither;
    Density gamma;
    const char* message;  // nullptr: prints
  };
  const std::vector<Case> cases = {
      {"both good", goodDither, kGood, nullptr},
      {"both missing", std::nullopt, kMissing, msg::kDitherOpen},
      {"both bad", "1 2 3", kBad, msg::kDitherBad},
      // a FIFO would block the run if it were opened
      {"dither missing, density never opened", std::nullopt, kFifo, msg::kDitherOpen},
      {"dither bad, density never opened", "1 2 x", kFifo, msg::kDitherBad},
      {"density missing", goodDither, kMissing, msg::kGammaOpen},
      {"density bad", goodDither, kBad, msg::kGammaBad},
  };
  const Bytes ramp = greyRamp();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Job job;
    // Opening a FIFO for reading waits for a writer that never comes, so a run that does open it
    // ends as a timeout instead of hanging the tests.
    job.timeLimitSeconds = 20;
    job.write("PIC.Q0", bytesOf(ramp));
    job.write("PIC.fal", "ramp\n256 4\n");
    if (k.dither) job.write("PIC.dth", *k.dither);
    if (k.gamma == kGood) job.write("PIC.gma", goodDensity);
    // Fails twice over: 300 is above 255, and 255 more numbers are lacking.
    if (k.gamma == kBad) job.write("PIC.gma", "300");
    if (k.gamma == kFifo) {
      // Asserted because without the FIFO the density file would merely be missing, and the case
      // could pass without proving that it was left unopened.
      ASSERT_EQ(mkfifo(job.file("PIC.gma").c_str(), 0600), 0);
    }
    Outcome o = job.run({"-d0", "-g0", "-x256", "PIC"});  // PIC.Q0: PIC.dth and PIC.gma
    ASSERT_FALSE(o.result.timedOut) << "the density file was opened";
    if (k.message == nullptr) {
      Expected e = expectPage(rampThrough(density), {{256, 4}, 0, testMatrix()}, job.charset());
      EXPECT_EQ(o.result.exitCode, 0) << describe(o);
      EXPECT_TRUE(sameBytes(o.printer, e.printer));
    } else {
      EXPECT_EQ(o.result.exitCode, 4) << describe(o);
      EXPECT_EQ(o.result.out, kBanner + job.line(k.message));
      EXPECT_FALSE(o.printerCreated);
    }
  }
}

TEST(ExternalTables, ReadBeforeThePrinterAndTheConverter) {
  // The JPG converter is never started when its dither file is missing.
  Job job;
  // The file exists, so the failure below cannot be put down to a missing picture.
  job.write("PIC.JPG", "not looked at");
  Outcome o = job.run({"-d0", "PIC.JPG"});
  EXPECT_EQ(o.result.exitCode, 4);
  EXPECT_EQ(o.result.out, kBanner + job.line(msg::kDitherOpen));
  EXPECT_FALSE(o.printerCreated);
  EXPECT_TRUE(job.tmpEntries().empty());
}

// No density file is written, so a run that looked for one would fail to open it. Without -d the
// page is expected to use method 1 and its Knuth matrix.
TEST(ExternalTables, RampPageNeverReadsTheDensityFile) {
  Job job;
  Outcome o = job.run({"-t2", "-g0"});
  EXPECT_EQ(o.result.exitCode, 0) << describe(o);
  EXPECT_TRUE(sameBytes(o.printer, expectRampPage(1, kKnuth)));
}

}  // namespace
}  // namespace kantero::cli
