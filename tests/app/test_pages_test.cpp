// SPDX-License-Identifier: Apache-2.0
// The two hidden test pages: the 100-dot grid on every paper and the grey
// ramp with every halftoning method, byte for byte and by their properties;
// what they ignore; and the end message, which comes after the page eject.
// The dot-size calibration page of --dot-size-calibration: its dots, what it
// ignores, and its place among the -t pages.
#include <string>
#include <vector>

#include "app/cli_support.h"
#include "halftone/dot_size_calibration.h"

namespace kantero::cli {
namespace {

// The printable area of each paper (-p), in dots.
struct Paper {
  int width, height;
};
constexpr Paper kPapers[7] = {{2400, 3100}, {2500, 2900}, {2500, 3800}, {2000, 2600},
                              {2500, 800},  {1100, 1300}, {1600, 800}};

TEST(GridPage, EveryPaperByteForByte) {
  for (int paper = 0; paper < 7; ++paper) {
    SCOPED_TRACE("paper " + std::to_string(paper));
    Job job;
    Outcome o = job.run({"-t1", "-p" + std::to_string(paper)});
    EXPECT_EQ(o.result.exitCode, 0) << describe(o);
    EXPECT_EQ(o.result.out, kBanner + job.prompt() + job.finished());
    EXPECT_TRUE(sameBytes(o.printer, expectGridPage(kPapers[paper].width, kPapers[paper].height)));
  }
}

// The grid read back, checked against the figures of each paper: n bytes a
// row ((width + 7) div 8), a tick every 100 dots, a black row every 100 rows.
TEST(GridPage, RowsTicksBlackRowsAndInkBeyondTheWidth) {
  struct Case {
    int paper, n;
    std::string header;
    int ticks, blackRows;
    bool inkBeyond;
  };
  const std::vector<Case> cases = {
      {0, 300, "\x1b\x5f\x57\x2c\x01", 24, 31, false},
      {1, 313, "\x1b\x5f\x57\x39\x01", 25, 29, true},
      {2, 313, "\x1b\x5f\x57\x39\x01", 25, 38, true},
      {3, 250, std::string("\x1b\x5f\x57\xfa\x00", 5), 20, 26, false},
      {4, 313, "\x1b\x5f\x57\x39\x01", 25, 8, true},
      {5, 138, std::string("\x1b\x5f\x57\x8a\x00", 5), 11, 13, true},
      {6, 200, std::string("\x1b\x5f\x57\xc8\x00", 5), 16, 8, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("paper " + std::to_string(k.paper));
    const int width = kPapers[k.paper].width, height = kPapers[k.paper].height;
    Job job;
    Outcome o = job.run({"-t1", "-p" + std::to_string(k.paper)});
    ASSERT_EQ(o.result.exitCode, 0) << describe(o);
    // reset, then per row one block of n + 5 bytes and a line command
    ASSERT_EQ(o.printer.size(), 2 + static_cast<size_t>(height) * (k.n + 8) + 3);
    EXPECT_EQ(o.printer.substr(0, 2), kReset);
    EXPECT_EQ(o.printer.substr(o.printer.size() - 3), kEject);
    EXPECT_EQ(o.printer.substr(2, 5), k.header);
    PrintedPage page = readPage(o.printer);
    ASSERT_EQ(page.error, "");
    ASSERT_EQ(static_cast<int>(page.rows.size()), height);
    int blackRows = 0;
    for (int r = 0; r < height; ++r) {
      const Bytes& dots = page.rows[r].dots;
      ASSERT_EQ(static_cast<int>(dots.size()), k.n);
      if (r % 100 == 0) {
        ++blackRows;
        EXPECT_EQ(dots, Bytes(k.n, 0xFF)) << "row " << r;
        // all n bytes are 0xFF, so the dots up to the end of the last byte
        // are inked wherever the width is no multiple of 8
        EXPECT_EQ(k.n * 8 > width, k.inkBeyond);
        if (k.inkBeyond) {
          EXPECT_TRUE(dotAt(dots, width) && dotAt(dots, k.n * 8 - 1));
        }
      } else {
        EXPECT_EQ(inkedDots(dots), k.ticks) << "row " << r;
        for (int x = 0; x < width; x += 100) EXPECT_TRUE(dotAt(dots, x)) << x;
      }
    }
    EXPECT_EQ(blackRows, k.blackRows);
  }
}

TEST(GridPage, IgnoresEverythingButThePaper) {
  Job job;
  job.write("PIC.XYZ", "");
  Outcome o = job.run({"-t1", "-p5", "-d4", "-x100", "-y7", "-o50,50", "-g0", "-s1", "PIC.XYZ"});
  EXPECT_EQ(o.result.exitCode, 0) << describe(o);
  EXPECT_EQ(o.result.out, kBanner + job.prompt() + job.finished());
  EXPECT_TRUE(sameBytes(o.printer, expectGridPage(1100, 1300)));
}

Matrix distinctMatrix() {
  Matrix m{};
  for (int k = 0; k < 64; ++k) m[k] = (k * 37 + 11) % 64;
  return m;
}

TEST(RampPage, EveryMethodByteForByte) {
  struct Case {
    int method;
    Matrix matrix;
  };
  const std::vector<Case> cases = {
      {0, distinctMatrix()}, {1, kKnuth}, {2, kSpiral}, {3, kBayer}, {4, kKnuth}};
  for (const Case& k : cases) {
    SCOPED_TRACE("-d" + std::to_string(k.method));
    Job job;
    std::string dth;
    for (int v : k.matrix) dth += std::to_string(v) + " ";
    job.write("KANTERO.dth", dth);
    Outcome o = job.run({"-t2", "-d" + std::to_string(k.method)});
    EXPECT_EQ(o.result.exitCode, 0) << describe(o);
    EXPECT_EQ(o.result.out, kBanner + job.prompt() + job.finished());
    EXPECT_TRUE(sameBytes(o.printer, expectRampPage(k.method, k.matrix)));
  }
}

// The ramp read back: 96 tick rows, then 480 ramp rows each closed by two
// line commands; the white margins never inked, the black start always.
TEST(RampPage, TickRowsAndRampRowsWithAnyMethod) {
  Bytes tick(201, 0);
  for (int x = 1; x <= 1601; x += 100) tick[x / 8] |= 0x80 >> (x % 8);
  for (int method = 1; method <= 4; ++method) {
    SCOPED_TRACE("-d" + std::to_string(method));
    Job job;
    Outcome o = job.run({"-t2", "-d" + std::to_string(method)});
    ASSERT_EQ(o.result.exitCode, 0) << describe(o);
    ParsedStream p = parseStream(o.printer);
    ASSERT_EQ(p.error, "");
    ASSERT_EQ(p.commands.size(), 1 + 96 * 2 + 480 * 4 + 1);
    EXPECT_EQ(p.commands[0].kind, Command::kReset);
    for (int r = 0; r < 96; ++r) {
      const Command& data = p.commands[1 + 2 * r];
      ASSERT_EQ(data.kind, Command::kData);
      EXPECT_EQ(Bytes(data.data.begin(), data.data.end()), tick) << "tick row " << r;
      EXPECT_EQ(p.commands[2 + 2 * r].kind, Command::kLine);
    }
    EXPECT_EQ(o.printer.substr(2, 5), std::string("\x1b\x5f\x57\xc9\x00", 5));
    for (int r = 0; r < 480; ++r) {
      const size_t at = 1 + 96 * 2 + 4 * r;
      ASSERT_EQ(p.commands[at].kind, Command::kCompression) << "ramp row " << r;
      ASSERT_EQ(p.commands[at + 1].kind, Command::kData);
      ASSERT_EQ(p.commands[at + 2].kind, Command::kLine);
      ASSERT_EQ(p.commands[at + 3].kind, Command::kLine);
      std::optional<Bytes> dots = unpackBits(p.commands[at + 1].data);
      ASSERT_TRUE(dots.has_value());
      ASSERT_EQ(dots->size(), 201u);
      EXPECT_FALSE(dotAt(*dots, 0)) << "ramp row " << r;
      EXPECT_FALSE(dotAt(*dots, 1601)) << "ramp row " << r;
      for (int x = 1; x <= 25; ++x) EXPECT_TRUE(dotAt(*dots, x)) << "ramp row " << r << " x " << x;
      for (int x = 1577; x <= 1601; ++x) EXPECT_FALSE(dotAt(*dots, x)) << r << " x " << x;
      for (int x = 1602; x < 1608; ++x) EXPECT_FALSE(dotAt(*dots, x));
    }
    EXPECT_EQ(p.commands.back().kind, Command::kEject);
  }
}

TEST(RampPage, IgnoresPaperSizeOffsetsAndDensity) {
  Job job;
  Outcome o = job.run({"-t2", "-p5", "-x100", "-y9", "-o50,50", "-g0", "-s1"});
  EXPECT_EQ(o.result.exitCode, 0) << describe(o);
  EXPECT_TRUE(sameBytes(o.printer, expectRampPage(1, kKnuth)));
}

TEST(RampPage, NeedsNoFileNameAndClassifiesNone) {
  // An unfamiliar extension, a missing picture: the ramp prints regardless.
  Job job;
  Outcome o = job.run({"-d3", "-t2", "PIC.JPEG"});
  EXPECT_EQ(o.result.exitCode, 0) << describe(o);
  EXPECT_EQ(o.result.out, kBanner + job.prompt() + job.finished());
  EXPECT_TRUE(sameBytes(o.printer, expectRampPage(3, kBayer)));
}

// A printer that stops taking bytes in the eject: the test pages show their
// end message only after the eject, so it never appears, and the page's
// file is not made.
TEST(TestPages, EndMessageComesAfterTheEject) {
  struct Case {
    std::vector<std::string> args;
    std::string stream;
  };
  const std::vector<Case> cases = {{{"-t1", "-p6"}, expectGridPage(1600, 800)},
                                   {{"-t2", "-d4"}, expectRampPage(4, kKnuth)}};
  for (const Case& k : cases) {
    SCOPED_TRACE(joined(k.args));
    Job job;
    job.printerByteLimit = static_cast<long>(k.stream.size()) - 2;
    Outcome o = job.run(k.args);
    EXPECT_EQ(o.result.exitCode, 9) << describe(o);
    EXPECT_EQ(o.result.out, kBanner + job.prompt() + job.line(msg::kNotAllTaken));
    expectNoPrinterFile(o);

    job.printerByteLimit = static_cast<long>(k.stream.size());
    Outcome whole = job.run(k.args);
    EXPECT_EQ(whole.result.exitCode, 0) << describe(whole);
    EXPECT_EQ(whole.result.out, kBanner + job.prompt() + job.finished());
  }
}

// --dot-size-calibration prints the calibration page's own rows across the
// paper's printable width (narrower where the paper is too low for it), as
// one job with the banner, the wait and the end message; every dot row is
// sent, blank ones too, as a picture page's are.
TEST(DotSizePage, IsTheCalibrationPageAcrossThePaper) {
  struct Case {
    int paper, width;  // the page's width: the paper's, or the widest that fits
  };
  int lowPaperWidth = 2500;
  while (DotSizeCalibration::heightOf(lowPaperWidth) > 800) --lowPaperWidth;
  for (const Case& c : {Case{0, 2400}, Case{5, 1100}, Case{4, lowPaperWidth}}) {
    SCOPED_TRACE("paper " + std::to_string(c.paper));
    Job job;
    Outcome o = job.run({"--dot-size-calibration", "-p" + std::to_string(c.paper)});
    EXPECT_EQ(o.result.exitCode, 0) << describe(o);
    EXPECT_EQ(o.result.out, kBanner + job.prompt() + job.finished());
    const PrintedPage page = readPage(o.printer);
    ASSERT_EQ(page.error, "");
    EXPECT_EQ(page.resets, 1);
    EXPECT_EQ(page.ejects, 1);
    DotSizeCalibration calibration(c.width);
    ASSERT_EQ(page.rows.size(), static_cast<size_t>(calibration.height()));
    Bytes dots(static_cast<size_t>((c.width + 7) / 8));
    for (int y = 0; y < calibration.height(); ++y) {
      calibration.dotRow(y, dots.data());
      Bytes sent = page.rows[y].dots;
      sent.resize(dots.size(), 0);  // a row's trailing white bytes may be left out
      ASSERT_EQ(sent, dots) << "row " << y;
      ASSERT_EQ(page.rows[y].offsetX, 0);
    }
  }
}

// Like the -t pages it needs no picture and ignores what a picture would
// use; it and the -t pages take each other's place, the last one counting.
TEST(DotSizePage, IgnoresThePicturesOptionsAndTakesTurnsWithTheTestPages) {
  Job job;
  const Outcome plain = job.run({"--dot-size-calibration"});
  ASSERT_EQ(plain.result.exitCode, 0) << describe(plain);
  const Outcome other = job.run(
      {"-x100", "-y9", "-o50,50", "-g0", "-d0", "-s1", "--dot-size-calibration", "NONE.JPG"});
  EXPECT_EQ(other.result.exitCode, 0) << describe(other);
  EXPECT_EQ(other.result.out, kBanner + job.prompt() + job.finished());
  EXPECT_TRUE(sameBytes(other.printer, plain.printer));
  EXPECT_TRUE(sameBytes(job.run({"-t2", "--dot-size-calibration"}).printer, plain.printer));
  EXPECT_TRUE(sameBytes(job.run({"--dot-size-calibration", "-t1", "-p6"}).printer,
                        expectGridPage(1600, 800)));
  EXPECT_TRUE(sameBytes(job.run({"--dot-size-calibration", "-t2", "-d4"}).printer,
                        expectRampPage(4, kKnuth)));
}

}  // namespace
}  // namespace kantero::cli
