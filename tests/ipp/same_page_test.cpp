// SPDX-License-Identifier: Apache-2.0
// The cross-front-end check: one page through the command line (a KNP
// picture printed one dot per pixel), the CUPS filter (a CUPS raster page)
// and the printer application (a PWG raster page) gives the same bytes, for
// every method and for the darkest, the normal and the lightest density.
// The page's first and last rows carry ink, so that the front ends that
// leave blank rows out have none to leave.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "ipp/raster_documents.h"
#include "support/driver_density.h"
#include "support/pictures.h"
#include "support/printer_application.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace kantero::testing {
namespace {

constexpr int kWidth = 203, kHeight = 61;

uint8_t grey(int x, int y, int page) {
  (void)page;
  if (y == 0 || y == kHeight - 1) return 0;
  return static_cast<uint8_t>((x * 255 / kWidth + y * 64 / kHeight) % 256);
}

struct Method {
  const char* kantero;   // -d
  const char* filter;    // Dither=
  const char* halftone;  // kantero-halftone
};

constexpr Method kMethods[] = {{"1", "Knuth", "knuth"},
                               {"2", "Spiral", "spiral"},
                               {"3", "Bayer", "bayer"},
                               {"4", "ErrorDiffusion", "error-diffusion"},
                               // The plain threshold is the user's matrix
                               // of 64 times level 32 (PICTURE.dth).
                               {"0", "Threshold", "threshold"}};

struct Density {
  int curve;          // Density=, kantero's -g0 with that curve's density file
  int printDarkness;  // what picks that curve from printer-darkness-configured 75
};

constexpr Density kDensities[] = {{1, 25}, {3, 0}, {10, -75}};

TEST(SamePage, GivesTheSameBytesThroughTheCommandLineTheFilterAndThePrinterApplication) {
  PrinterApplication app;
  ASSERT_TRUE(app.problem().empty()) << app.problem();
  ASSERT_EQ(app.addPrinter("kantero", "kantero_300dpi", app.outDevice()), "");
  TempFolder folder;
  std::string pixels;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) pixels.push_back(static_cast<char>(grey(x, y, 1)));
  }
  folder.write("PICTURE.KNP", knpHeader(kWidth, kHeight, kKnpGrey) + pixels);
  RasterDocument page;
  page.width = kWidth;
  page.height = kHeight;
  page.greyAt = grey;
  writeRaster(folder.file("page.pwg"), page);
  writeRaster(folder.file("page.ras"), page);
  mkdir(folder.file("tmp").c_str(), 0700);
  std::string threshold;
  for (int i = 0; i < 64; ++i) threshold += "32 ";
  folder.write("PICTURE.dth", threshold);

  for (const Method& m : kMethods) {
    for (const Density& d : kDensities) {
      const std::string name = std::string(m.halftone) + "-" + std::to_string(d.curve);
      SCOPED_TRACE(name);
      folder.write("PICTURE.gma", driverDensityFile(d.curve));
      const RunResult kantero =
          runProgram(kanteroProgram(),
                     {"-x" + std::to_string(kWidth), "-o0,0", std::string("-d") + m.kantero, "-g0",
                      "PICTURE.KNP"},
                     kanteroOptions(folder.path(), folder.file(name + ".prn"), folder.file("tmp")));
      ASSERT_EQ(kantero.exitCode, 0) << describeRun(kantero);
      const std::string expected = folder.read(name + ".prn");

      const RunResult filter =
          runProgram(binFolder() + "/rastertokantero",
                     {"1", "test", name, "1",
                      std::string("Dither=") + m.filter + " Density=" + std::to_string(d.curve),
                      folder.file("page.ras")});
      ASSERT_EQ(filter.exitCode, 0) << describeRun(filter);
      EXPECT_TRUE(filter.out == expected) << "the filter";

      const PrintedJob job =
          printWithIpptool(app.uri("kantero"), folder.file("page.pwg"), "image/pwg-raster", name,
                           {std::string("keyword kantero-halftone ") + m.halftone,
                            "integer print-darkness " + std::to_string(d.printDarkness)});
      ASSERT_EQ(job.state, "completed") << job.report;
      EXPECT_TRUE(app.printed(name) == expected) << "the printer application";
    }
  }
}

}  // namespace
}  // namespace kantero::testing
