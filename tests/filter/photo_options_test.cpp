// SPDX-License-Identifier: Apache-2.0
// The photo halftone in the driver: Dither=Photo prints the photo
// halftoner's own dots for the page's greys through the level table of the
// job's density and for the job's DotSize, from the job's options or the
// PPD's defaults; DotSizeCalibration=True prints the dot-size calibration
// page in place of the job's pages, the same page kantero prints with
// --dot-size-calibration.
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "filter/filter_support.h"
#include "gtest/gtest.h"
#include "halftone/dot_size_calibration.h"
#include "halftone/photo_tables.h"
#include "printer/print_jobs.h"
#include "support/pictures.h"

namespace kantero::testing {
namespace {

// The dot rows the photo halftoner of `size` makes of the grey page at
// `density`, each (width + 7) / 8 bytes.
std::vector<std::string> photoRows(const std::string& grey, int width, int height, DotSize size,
                                   int density) {
  const LevelTable table = photoLevelTable(density);
  std::unique_ptr<Halftoner> photo = photoHalftoner(size);
  std::vector<uint8_t> levels(static_cast<size_t>(width) + kLevelRowMargin);
  std::string dots(static_cast<size_t>((width + 7) / 8), '\0');
  std::vector<std::string> rows;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      levels[x] = table.levelOfGrey[static_cast<uint8_t>(grey[static_cast<size_t>(y) * width + x])];
    photo->halftoneRow(y, levels.data(), width, reinterpret_cast<uint8_t*>(dots.data()));
    rows.push_back(dots);
  }
  return rows;
}

// The rows of the calibration page of `width`.
std::vector<std::string> calibrationRows(int width) {
  DotSizeCalibration page(width);
  std::string dots(static_cast<size_t>((page.width() + 7) / 8), '\0');
  std::vector<std::string> rows;
  for (int y = 0; y < page.height(); ++y) {
    page.dotRow(y, reinterpret_cast<uint8_t*>(dots.data()));
    rows.push_back(dots);
  }
  return rows;
}

// The filter's one page, decoded, with no error and one eject.
DotPage onlyPage(const RunResult& r, int width) {
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const DecodedStream decoded = decodeStream(r.out, width);
  EXPECT_FALSE(decoded.summary.error) << decoded.summary.error->message;
  EXPECT_EQ(decoded.pages.size(), 1u);
  if (decoded.pages.empty()) return {};
  EXPECT_TRUE(decoded.pages[0].ejected);
  return decoded.pages[0];
}

// Every dot size and three densities, on a page with ink in its first and
// last rows: the filter's page is the halftoner's, and the INFO line names
// the method and the dot.
TEST(PhotoInTheDriver, PageIsThePhotoHalftoneOfTheDotSizeAndDensity) {
  constexpr int kWidth = 211, kHeight = 57;
  std::string grey = bandedGrey(kWidth, kHeight, 0);
  for (int x = 0; x < kWidth; ++x) {
    grey[static_cast<size_t>(x)] = '\0';
    grey[static_cast<size_t>((kHeight - 1) * kWidth + x)] = '\0';
  }
  const std::string raster = rasterStream({greyPage(kWidth, kHeight, grey)});
  for (int s = 0; s < kDotSizeCount; ++s) {
    const DotSize size = static_cast<DotSize>(s);
    for (int density : {1, 3, 10}) {
      SCOPED_TRACE(std::string(dotSizeName(size)) + " density " + std::to_string(density));
      const RunResult r =
          runFilter(raster, std::string("Dither=Photo DotSize=") + dotSizeName(size) +
                                " Density=" + std::to_string(density));
      EXPECT_NE(r.err.find(std::string("Photo for a dot of ") + dotSizeName(size) +
                           " x pitch, density " + std::to_string(density)),
                std::string::npos)
          << r.err;
      const DotPage page = onlyPage(r, kWidth);
      EXPECT_TRUE(page.rows == photoRows(grey, kWidth, kHeight, size, density));
    }
  }
  // Without a DotSize the dot is the usual one.
  EXPECT_TRUE(onlyPage(runFilter(raster, "Dither=Photo"), kWidth).rows ==
              photoRows(grey, kWidth, kHeight, kDefaultDotSize, 3));
}

// The PPD's defaults of DotSize and DotSizeCalibration count where the job
// names neither; the job's override them; a value that is no choice keeps
// the default with a warning.
TEST(PhotoInTheDriver, DotSizeAndCalibrationFromThePpdAndTheJob) {
  if (access("/usr/bin/ppdc", X_OK) != 0) GTEST_SKIP() << "ppdc is missing (Debian: cups-ppdc)";
  TempFolder folder;
  const RunResult compiled =
      runProgram("/usr/bin/ppdc", {"-d", folder.path(), KANTERO_DRIVER_FILE});
  ASSERT_EQ(compiled.exitCode, 0) << compiled.err;
  std::string ppd = folder.read("kantero-300dpi.ppd");
  for (const char* line : {"*DefaultDotSize: 1.41\n", "*DefaultDotSizeCalibration: False\n",
                           "*Dither Photo/Photo (tone-true error diffusion)"}) {
    ASSERT_NE(ppd.find(line), std::string::npos) << line;
  }
  std::string changed = ppd;
  changed.replace(changed.find("*DefaultDotSize: 1.41"), 21, "*DefaultDotSize: 2.0");
  folder.write("changed.ppd", changed);
  std::string calibrating = ppd;
  calibrating.replace(calibrating.find("*DefaultDotSizeCalibration: False"), 33,
                      "*DefaultDotSizeCalibration: True");
  folder.write("calibrating.ppd", calibrating);

  const std::string raster = rasterStream({greyPage(200, 60, bandedGrey(200, 60, 2))});
  auto stream = [&](const std::string& options, const std::string& ppdFile) {
    const RunResult r = runFilter(raster, options, ppdFile.empty() ? "" : folder.file(ppdFile));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find("WARNING"), std::string::npos) << r.err;
    return r.out;
  };
  EXPECT_EQ(stream("Dither=Photo", "changed.ppd"), stream("Dither=Photo DotSize=2.0", ""));
  EXPECT_EQ(stream("Dither=Photo DotSize=1.41", "changed.ppd"), stream("Dither=Photo", ""));
  EXPECT_NE(stream("Dither=Photo", "changed.ppd"), stream("Dither=Photo", ""));
  // The dot size is Photo's alone.
  EXPECT_EQ(stream("DotSize=2.0", ""), stream("", ""));
  EXPECT_EQ(stream("", "calibrating.ppd"), stream("DotSizeCalibration=True", ""));
  EXPECT_EQ(stream("DotSizeCalibration=False", "calibrating.ppd"), stream("", ""));
  EXPECT_EQ(stream("DotSizeCalibration=yes", ""), stream("DotSizeCalibration=True", ""));

  struct Wrong {
    const char* options;
    const char* warning;
  };
  for (Wrong w :
       {Wrong{"Dither=Photo DotSize=1.5", "DotSize=1.5 is no choice of this printer; 2.0"},
        Wrong{"Dither=Photo DotSize=1.4", "DotSize=1.4 is no choice"},
        Wrong{"Dither=Photo DotSizeCalibration=maybe",
              "DotSizeCalibration=maybe is no choice of this printer; False"}}) {
    SCOPED_TRACE(w.options);
    const RunResult r = runFilter(raster, w.options, folder.file("changed.ppd"));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.err.find(std::string("WARNING: ") + w.warning), std::string::npos) << r.err;
    EXPECT_EQ(r.out, stream("Dither=Photo", "changed.ppd"));
  }
}

// A job of two A4 pages with DotSizeCalibration=True: one page, the
// calibration page across the first page's width, its blank rows at the
// top joined into the offset and at the bottom left out, reported as one
// page; and it is the page kantero prints with --dot-size-calibration on
// A4 (-p0), row for row.
TEST(DotSizeCalibrationInTheDriver, PrintsThePageInPlaceOfTheJobsPages) {
  constexpr int kWidth = 2400, kHeight = 3100;
  const std::string grey = bandedGrey(kWidth, kHeight, 40);
  const std::string raster =
      rasterStream({greyPage(kWidth, kHeight, grey), greyPage(kWidth, kHeight, grey)});
  const RunResult r = runFilter(raster, "DotSizeCalibration=True Dither=Photo");
  const DotPage page = onlyPage(r, kWidth);
  EXPECT_NE(r.err.find("INFO: printing the dot-size calibration page in place of the job's "
                       "pages, 2400 x 3100 dots at most\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("PAGE: 1 1\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("PAGE: 2"), std::string::npos) << r.err;

  const std::vector<std::string> rows = calibrationRows(kWidth);
  DotPage calibration;
  calibration.rows = rows;
  EXPECT_TRUE(sameRowsAsKantero(page, calibration));
  EXPECT_EQ(rows.size(), 1544u);

  TempFolder folder;
  const RunResult kantero = runProgram(kanteroProgram(), {"--dot-size-calibration", "-p0"},
                                       printerOptions(folder.file("printer.out"), folder));
  ASSERT_EQ(kantero.exitCode, 0) << kantero.out << kantero.err;
  const DecodedStream printed = decodeStream(folder.read("printer.out"), kWidth);
  ASSERT_EQ(printed.pages.size(), 1u);
  EXPECT_TRUE(sameRowsAsKantero(page, printed.pages[0]));
  EXPECT_EQ(printed.pages[0].rows.size(), 1544u);
}

// The calibration page fits the page it replaces: a page too low for its
// width gets a narrower one, the widest that fits; a page narrower than
// the narrowest calibration page (480 dots) cuts it at its edges.
TEST(DotSizeCalibrationInTheDriver, FitsThePageItReplaces) {
  struct Case {
    int width, height;
  };
  for (const Case c : {Case{1100, 1300}, Case{2500, 800}, Case{301, 250}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const std::string raster = rasterStream({greyPage(
        c.width, c.height, std::string(static_cast<size_t>(c.width) * c.height, '\xff'))});
    const DotPage page = onlyPage(runFilter(raster, "DotSizeCalibration=True"), c.width);
    int width = c.width;
    while (width > 480 && DotSizeCalibration::heightOf(width) > c.height) --width;
    DotPage calibration;
    calibration.rows = calibrationRows(width);
    if (static_cast<int>(calibration.rows.size()) > c.height) calibration.rows.resize(c.height);
    for (std::string& row : calibration.rows) {
      row.resize(static_cast<size_t>((c.width + 7) / 8));
      if (c.width % 8 != 0) row.back() &= static_cast<char>(0xFF00 >> (c.width % 8));
    }
    EXPECT_TRUE(sameRowsAsKantero(page, calibration));
  }
}

}  // namespace
}  // namespace kantero::testing
