// SPDX-License-Identifier: Apache-2.0
// Page layout through the whole program: print size and offsets for every
// way of asking, the sampling maps, pictures too thin to print, and sizes too
// large for the page buffers, which are refused with the parameter error.
#include <string>
#include <vector>

#include "app/cli_support.h"

namespace kantero::cli {
namespace {

// Prints a black sw x sh KNP picture with the options in a job of its own.
Outcome printBlackPicture(int sw, int sh, const std::vector<std::string>& options) {
  Job job;
  job.write("PIC.KNP", knpGrey(sw, sh, Bytes(static_cast<size_t>(sw) * sh, 0)));
  std::vector<std::string> args = options;
  args.push_back("PIC.KNP");
  return job.run(args);
}

TEST(Layout, SizeAndOffsetsForEveryWayOfAsking) {
  struct Case {
    int sw, sh;
    std::vector<std::string> options;
    PageShape shape;
  };
  const std::vector<Case> cases = {
      {640, 480, {}, {2400, 1800, 0, 0}},
      {640, 480, {"-o-1,-1"}, {2400, 1800, 0, 650}},
      {480, 640, {}, {2325, 3100, 37, 0}},
      {480, 640, {"-o-1,-1"}, {2325, 3100, 37, 0}},
      {640, 480, {"-p5", "-o-1,-1"}, {1100, 825, 0, 237}},
      {640, 480, {"-p4"}, {1066, 800, 717, 0}},
      {640, 480, {"-p1"}, {2500, 1875, 0, 0}},
      {640, 480, {"-p2", "-o-9,-9"}, {2500, 1875, 0, 962}},
      {640, 480, {"-x1000"}, {1000, 750, 0, 0}},
      {640, 480, {"-y1000"}, {1333, 1000, 0, 0}},
      {640, 480, {"-y1000", "-o-1,-1"}, {1333, 1000, 0, 0}},  // no centring outside the fit
      {640, 480, {"-x1000", "-y1000"}, {1000, 750, 0, 0}},
      {640, 480, {"-x1000", "-y500"}, {666, 500, 0, 0}},
      {640, 480, {"-x640", "-y480"}, {640, 480, 0, 0}},
      {10, 200, {}, {155, 3100, 1122, 0}},
      // given offsets stay, whatever the size
      {640, 480, {"-o100,200"}, {2400, 1800, 100, 200}},
      {480, 640, {"-o100,200"}, {2325, 3100, 100, 200}},
      {640, 480, {"-x1000", "-o100,200"}, {1000, 750, 100, 200}},
      {640, 480, {"-o3000,5000"}, {2400, 1800, 3000, 5000}},
      {64, 48, {"-x8", "-o32767,32767"}, {8, 6, 32767, 32767}},
      {64, 48, {"-x8", "-o-32768,-32768"}, {8, 6, 0, 0}},
      // exactly the paper's height at full width: the width stays 1600, not 1599
      {1601, 801, {"-p6", "-o-1,-1"}, {1600, 800, 0, 0}},
      // a size option far above the picture's own size still fits inside the box
      {1, 1, {"-x100", "-y3900"}, {100, 100, 0, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.sw) + " x " + std::to_string(k.sh) + " " + joined(k.options));
    Outcome o = printBlackPicture(k.sw, k.sh, k.options);
    ASSERT_EQ(o.result.exitCode, 0) << describe(o);
    EXPECT_EQ(shapeOf(o.printer), k.shape);
  }
}

TEST(Layout, RawRgbPictureTakesTheSameLayout) {
  Job job;
  job.write("PIC.Q0", std::string(480 * 640 * 3, '\0'));
  job.write("PIC.fal", "portrait\n480 640\n");
  Outcome o = job.run({"PIC"});
  ASSERT_EQ(o.result.exitCode, 0) << describe(o);
  EXPECT_EQ(shapeOf(o.printer), (PageShape{2325, 3100, 37, 0}));
}

// A 3 x 2 picture printed 8 dots wide is 8 x 5: columns 0 0 0 1 1 1 2 2 and
// rows 0 0 0 1 1. Black source pixels at (0,0) and (2,0) show both maps.
TEST(Layout, SamplingMapsRepeatSourcePixels) {
  Job job;
  job.write("PIC.KNP", knpGrey(3, 2, {0, 255, 0, 255, 255, 255}));
  Outcome o = job.run({"-x8", "PIC.KNP"});
  ASSERT_EQ(o.result.exitCode, 0) << describe(o);
  PrintedPage page = readPage(o.printer);
  ASSERT_EQ(page.rows.size(), 5u);
  const std::vector<uint8_t> expected = {0xE3, 0xE3, 0xE3, 0x00, 0x00};
  for (size_t r = 0; r < 5; ++r) EXPECT_EQ(page.rows[r].dots, Bytes{expected[r]}) << "row " << r;
}

TEST(Layout, PicturesTooThinToPrint) {
  // 5000 x 2 fits as 2400 x 0: no rows, but the page is finished and ejected.
  {
    Job job;
    job.write("FLAT.KNP", knpGrey(5000, 2, Bytes(10000, 0)));
    Outcome o = job.run({"FLAT.KNP"});
    EXPECT_EQ(o.result.exitCode, 0) << describe(o);
    EXPECT_EQ(o.result.out, kBanner + job.prompt() + job.finished());
    EXPECT_EQ(o.printer, kReset + kEject);
  }
  // 1 x 5000 fits paper 0 (2400 x 3100) at full height, 1·3100 div 5000 = 0
  // dots wide, centred at (2400 − 0) div 2 = 1200: every row is empty.
  {
    Job job;
    const Bytes pixels(5000, 0);
    job.write("THIN.KNP", knpGrey(1, 5000, pixels));
    Outcome o = job.run({"THIN.KNP"});
    EXPECT_EQ(o.result.exitCode, 0) << describe(o);
    Expected e =
        expectPage(levelPicture(1, 5000, pixels, kCurveA3), {{0, 3100, 1200, 0}}, job.charset());
    EXPECT_TRUE(sameBytes(o.printer, e.printer));
    EXPECT_TRUE(sameBytes(o.result.out, kBanner + job.prompt() + e.screen));
    EXPECT_NE(o.printer.find(horizontalOffset(1200) + kCompression + dataCommand("") + kLineEnd),
              std::string::npos);
  }
}

TEST(Layout, SizesBeyondThePageBuffersAreParameterErrors) {
  struct Case {
    int sw, sh;
    std::vector<std::string> options;
    std::string named;
  };
  const std::vector<Case> cases = {
      {1, 100, {"-x100"}, "-x100"},            // 100 x 10000
      {1, 2, {"-x2499"}, "-x2499"},            // 2499 x 4998
      {1, 100, {"-x5", "-x100"}, "-x100"},     // the value that counted
      {1, 100, {"/X0100"}, "/X0100"},          // named as typed
      {1, 1, {"-y3900"}, "-y3900"},            // 3900 x 3900
      {5, 1, {"-y3801"}, "-y3801"},            // the height alone is too much
      {100, 1, {"-y3000"}, "-y3000"},          // 300000 x 3000, beyond 16 bits
      {3, 1, {"-y1000"}, "-y1000"},            // 3000 x 1000
      {1, 2, {"-x2000", "-y3900"}, "-y3900"},  // 1950 x 3900: the height is kept
      {30000, 1, {"-y2"}, "-y2"},              // 60000 x 2
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.sw) + " x " + std::to_string(k.sh) + " " + joined(k.options));
    Outcome o = printBlackPicture(k.sw, k.sh, k.options);
    EXPECT_EQ(o.result.signal, 0);
    EXPECT_EQ(o.result.exitCode, 2) << describe(o);
    EXPECT_EQ(o.result.out,
              kBanner + prompt(Charset::kUtf8) + parameterError(Charset::kUtf8, k.named));
    expectNoPrinterFile(o);
  }
}

TEST(Layout, RawRgbSizeBeyondTheBuffersIsRefusedBeforeThePixelFileIsRead) {
  Job job;
  job.write("PIC.fal", "\n1 100\n");  // no pixel file at all
  Outcome o = job.run({"-x100", "PIC"});
  EXPECT_EQ(o.result.exitCode, 2) << describe(o);
  EXPECT_EQ(o.result.out, kBanner + job.prompt() + job.parameterError("-x100"));
}

}  // namespace
}  // namespace kantero::cli
