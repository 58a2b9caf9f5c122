// SPDX-License-Identifier: Apache-2.0
// The filter and kantero share the page code: a raster page made from a
// grey KNP picture gives exactly the dot rows that kantero prints for that
// picture one dot per pixel (-x WIDTH -o0,0) with the same method and
// density, page after page, each page with fresh error rows. The driver's
// Density n is its own curve, which kantero prints from a density file of
// the same corrected greys (-g0).
#include <string>
#include <vector>

#include "filter/filter_support.h"
#include "gtest/gtest.h"
#include "printer/print_jobs.h"
#include "support/pictures.h"
#include "support/printer_commands.h"

namespace kantero::testing {
namespace {

struct Size {
  int width;
  int height;
  int band;  // white rows at the top and the bottom
};

// kantero's stream for the picture, one dot per pixel at the top left,
// with the driver's density curve `density`.
std::string kanteroStream(const Size& size, const std::string& grey, const std::string& method,
                          int density, const std::string& matrixFile = "") {
  TempFolder folder;
  // A grey KNP picture of the same pixels.
  folder.write("PICTURE.KNP", knpHeader(size.width, size.height, kKnpGrey) + grey);
  if (!matrixFile.empty()) folder.write("PICTURE.dth", matrixFile);
  folder.write("PICTURE.gma", driverDensityFile(density));
  RunResult r =
      runProgram(kanteroProgram(),
                 {"-x" + std::to_string(size.width), "-o0,0", "-d" + method, "-g0", "PICTURE.KNP"},
                 printerOptions(folder.file("printer.out"), folder));
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  return folder.read("printer.out");
}

struct Method {
  const char* dither;   // the filter's Dither choice
  const char* kantero;  // kantero's -d
};

constexpr Method kMethods[] = {
    {"Knuth", "1"}, {"Spiral", "2"}, {"Bayer", "3"}, {"ErrorDiffusion", "4"}};

// The cross-front-end check: a page whose first and last rows carry ink
// (so that the filter has no blank rows to join or leave out) gives the
// very bytes kantero prints for it, whichever way the raster says grey
// (W: 255 white, K: 255 ink). The printer application, once it exists,
// joins this table.
TEST(SameRowsAsKantero, SamePageGivesTheSameBytesThroughTheCommandLineAndTheFilter) {
  const Size size{203, 61, 0};
  std::string grey = bandedGrey(size.width, size.height, 0);
  for (int x = 0; x < size.width; ++x) {
    grey[static_cast<size_t>(x)] = '\0';
    grey[static_cast<size_t>((size.height - 1) * size.width + x)] = '\0';
  }
  std::string ink = grey;
  for (char& c : ink) c = static_cast<char>(255 - static_cast<uint8_t>(c));
  RasterPage asInk = greyPage(size.width, size.height, ink);
  asInk.colourSpace = CUPS_CSPACE_K;
  const std::string rasters[] = {rasterStream({greyPage(size.width, size.height, grey)}),
                                 rasterStream({asInk})};
  for (const Method& method : kMethods) {
    for (int density : {1, 3, 10}) {
      SCOPED_TRACE(std::string(method.dither) + " density " + std::to_string(density));
      const std::string kantero = kanteroStream(size, grey, method.kantero, density);
      ASSERT_EQ(kantero.substr(0, 2), kReset);
      for (const std::string& raster : rasters) {
        RunResult r = runFilter(
            raster, std::string("Dither=") + method.dither + " Density=" + std::to_string(density));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out.size(), kantero.size());
        EXPECT_TRUE(r.out == kantero);
      }
    }
  }
}

TEST(SameRowsAsKantero, EveryMethodDensityAndSize) {
  const Size sizes[] = {{48, 36, 0}, {613, 97, 9}, {2499, 40, 3}, {1, 5, 1}};
  for (const Size& size : sizes) {
    const std::string grey = bandedGrey(size.width, size.height, size.band);
    const std::string raster = rasterStream({greyPage(size.width, size.height, grey)});
    for (const Method& method : kMethods) {
      for (int density : {1, 3, 10}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " " +
                     method.dither + " density " + std::to_string(density));
        RunResult r = runFilter(
            raster, std::string("Dither=") + method.dither + " Density=" + std::to_string(density));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.err.find("PAGE: 1 1\n"), std::string::npos) << r.err;
        const DecodedStream filter = decodeStream(r.out, size.width);
        const DecodedStream kantero =
            decodeStream(kanteroStream(size, grey, method.kantero, density), size.width);
        ASSERT_FALSE(filter.summary.error) << filter.summary.error->message;
        ASSERT_EQ(filter.pages.size(), 1u);
        ASSERT_EQ(kantero.pages.size(), 1u);
        EXPECT_EQ(filter.summary.commands.reset, 1);
        EXPECT_TRUE(filter.pages[0].ejected);
        EXPECT_TRUE(sameRowsAsKantero(filter.pages[0], kantero.pages[0]));
      }
    }
  }
}

// Blank rows at the top go out as one vertical offset, those at the bottom
// not at all; with error diffusion the white rows below the picture can
// still carry dots, and those are sent.
TEST(SameRowsAsKantero, BlankRowsAtTheTopBecomeOneOffsetAndAtTheBottomAreLeftOut) {
  const Size size{200, 120, 30};
  const std::string grey = bandedGrey(size.width, size.height, size.band);
  const std::string raster = rasterStream({greyPage(size.width, size.height, grey)});
  for (const Method& method : kMethods) {
    SCOPED_TRACE(method.dither);
    RunResult r = runFilter(raster, std::string("Dither=") + method.dither);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const DecodedStream filter = decodeStream(r.out, size.width);
    ASSERT_EQ(filter.pages.size(), 1u);
    EXPECT_EQ(filter.summary.commands.verticalOffset, 1);
    // The offset carries the 30 white rows, and the first row sent is the
    // picture's dark frame.
    EXPECT_EQ(r.out.substr(2, 5), verticalOffset(30));
    EXPECT_LT(filter.pages[0].rows.size(), 120u);
    EXPECT_GE(filter.pages[0].rows.size(), 90u);
    EXPECT_TRUE(sameRowsAsKantero(
        filter.pages[0],
        decodeStream(kanteroStream(size, grey, method.kantero, 3), size.width).pages[0]));
  }
}

// The threshold prints as kantero does with a matrix of the middle level
// everywhere: every dot of level 32 or less inked.
TEST(SameRowsAsKantero, ThresholdIsOrderedDitheringWithTheMiddleLevelEverywhere) {
  const Size size{300, 64, 4};
  const std::string grey = bandedGrey(size.width, size.height, size.band);
  std::string matrix;
  for (int i = 0; i < 64; ++i) matrix += "32\r\n";
  const std::string raster = rasterStream({greyPage(size.width, size.height, grey)});
  for (int density : {1, 5, 10}) {
    SCOPED_TRACE(density);
    RunResult r = runFilter(raster, "Dither=threshold Density=" + std::to_string(density));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(sameRowsAsKantero(
        decodeStream(r.out, size.width).pages.at(0),
        decodeStream(kanteroStream(size, grey, "0", density, matrix), size.width).pages.at(0)));
  }
}

// Two pages: one reset, two ejects, and each page as kantero prints it on
// its own, so the second starts with no error carried from the first.
TEST(SameRowsAsKantero, TwoPagesGiveTwoPagesWithOneReset) {
  const Size first{320, 90, 5};
  const Size second{150, 200, 0};
  const std::string firstGrey = bandedGrey(first.width, first.height, first.band);
  const std::string secondGrey = bandedGrey(second.width, second.height, second.band);
  for (cups_mode_t mode : {CUPS_RASTER_WRITE_COMPRESSED, CUPS_RASTER_WRITE}) {
    const std::string raster = rasterStream({greyPage(first.width, first.height, firstGrey),
                                             greyPage(second.width, second.height, secondGrey)},
                                            mode);
    for (const Method& method : kMethods) {
      SCOPED_TRACE(method.dither);
      RunResult r = runFilter(raster, std::string("Dither=") + method.dither + " Density=4");
      ASSERT_EQ(r.exitCode, 0) << r.err;
      EXPECT_NE(r.err.find("PAGE: 1 1\n"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("PAGE: 2 1\n"), std::string::npos) << r.err;
      const DecodedStream filter = decodeStream(r.out, first.width);
      ASSERT_FALSE(filter.summary.error) << filter.summary.error->message;
      EXPECT_EQ(filter.summary.commands.reset, 1);
      EXPECT_EQ(filter.summary.commands.pageEject, 2);
      ASSERT_EQ(filter.pages.size(), 2u);
      EXPECT_TRUE(sameRowsAsKantero(
          filter.pages[0],
          decodeStream(kanteroStream(first, firstGrey, method.kantero, 4), first.width).pages[0]));
      EXPECT_TRUE(sameRowsAsKantero(
          filter.pages[1],
          decodeStream(kanteroStream(second, secondGrey, method.kantero, 4), first.width)
              .pages[0]));
    }
  }
}

// A page whose header asks for two copies, in a job of two copies, is sent
// twice, the same bytes both times; the next page, whose header asks for
// none (as a header made without copies says), once.
TEST(SameRowsAsKantero, PageWithTwoCopiesIsSentTwice) {
  RasterPage twice = greyPage(100, 50, bandedGrey(100, 50, 2));
  twice.copies = 2;
  RasterPage once = greyPage(64, 20, bandedGrey(64, 20, 0));
  once.copies = 0;
  const std::string raster = rasterStream({twice, once});
  RunResult r = runFilter(raster, "Dither=ErrorDiffusion", "", "2");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("PAGE: 1 2\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("PAGE: 2 1\n"), std::string::npos) << r.err;
  const DecodedStream decoded = decodeStream(r.out, 100);
  ASSERT_EQ(decoded.pages.size(), 3u);
  EXPECT_EQ(decoded.summary.commands.reset, 1);
  EXPECT_EQ(decoded.pages[0].rows, decoded.pages[1].rows);
  EXPECT_NE(decoded.pages[1].rows, decoded.pages[2].rows);
}

// A page of nothing but white is an eject and nothing else.
TEST(SameRowsAsKantero, WhitePageIsOnlyAnEject) {
  const std::string raster = rasterStream({greyPage(80, 40, std::string(80 * 40, '\xff'))});
  for (const Method& method : kMethods) {
    SCOPED_TRACE(method.dither);
    RunResult r = runFilter(raster, std::string("Dither=") + method.dither);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, kReset + kEject);
  }
}

}  // namespace
}  // namespace kantero::testing
