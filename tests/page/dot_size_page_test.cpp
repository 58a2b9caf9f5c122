// SPDX-License-Identifier: Apache-2.0
// The dot-size calibration page through the page printer: its rows are the
// calibration page's own dots, on a page as wide as the setup and as tall as
// the page makes itself; a page too low for it makes it narrower until it
// fits, one too narrow cuts it; a stop ends it with what was sent, ejected.
#include <algorithm>
#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "halftone/dot_size_calibration.h"
#include "page/calibration_pages.h"
#include "printer/models/models.h"
#include "support/bytes.h"
#include "support/memory_destination.h"
#include "support/printer_commands.h"

namespace kantero {
namespace {

using testing::Bytes;
using testing::kEject;
using testing::kReset;
using testing::rasterLine;

class StopAfter final : public PageEvents {
 public:
  explicit StopAfter(int answers) : answers_(answers) {}
  bool stopRequested() override { return --answers_ < 0; }

 private:
  int answers_;
};

struct Printed {
  std::string stream;
  PageEnd end;
};

Printed printPage(int width, int height, int answers = 1 << 30) {
  MemoryDestination printer;
  StopAfter events(answers);
  PrinterChannel channel(printer, events, 0);
  PagePrinter pages(kanteroModel(), channel, events);
  pages.startJob();
  PageSetup setup;
  setup.width = width;
  setup.height = height;
  Printed printed;
  printed.end = printDotSizeCalibrationPage(setup, pages);
  pages.finishJob();
  printed.stream = printer.stream();
  return printed;
}

// The stream of the first `rows` rows of the calibration page of `width`,
// cut to its first `cut` dots, all rows sent, then the eject.
std::string expectedStream(int width, int rows, int cut = 1 << 30) {
  DotSizeCalibration page(width);
  std::string stream = kReset;
  uint8_t dots[(kMaxHalftoneWidth + 7) / 8];
  const int dotsKept = std::min(cut, page.width());
  for (int y = 0; y < rows; ++y) {
    page.dotRow(y, dots);
    Bytes row(dots, dots + (dotsKept + 7) / 8);
    for (int x = dotsKept; x < static_cast<int>(row.size()) * 8; ++x)
      row[x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
    stream += rasterLine(0, row);
  }
  return stream + kEject;
}

TEST(DotSizePage, IsTheCalibrationPagesOwnRowsWhereItFits) {
  struct Case {
    int width, height;  // the setup's
    int pageWidth;      // of the page that fits
  };
  const Case cases[] = {
      {2400, 3100, 2400},  // A4: the page is 1544 rows tall
      {1100, 1300, 1100},
      {480, 400, 480},  // the narrowest page, cut at the setup's height
      {301, 400, 480},  // and at its width
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const Printed printed = printPage(c.width, c.height);
    const int rows = std::min(c.height, DotSizeCalibration(c.pageWidth).height());
    EXPECT_EQ(printed.end.rowsAdded, rows);
    EXPECT_FALSE(printed.end.stopped);
    EXPECT_TRUE(printed.stream == expectedStream(c.pageWidth, rows, c.width));
  }
}

// Pages 800 rows tall (the model's widest paper on its side) and 1000:
// the calibration page is as wide as the widest one that fits, found by
// trying every width.
TEST(DotSizePage, PageTooLowForItsWidthIsTheWidestThatFits) {
  for (int height : {800, 1000}) {
    SCOPED_TRACE(height);
    int width = 2500;
    while (DotSizeCalibration(width).height() > height) --width;
    EXPECT_LT(width, 2500);
    const Printed printed = printPage(2500, height);
    EXPECT_EQ(printed.end.rowsAdded, DotSizeCalibration(width).height());
    EXPECT_TRUE(printed.stream == expectedStream(width, DotSizeCalibration(width).height()));
  }
}

TEST(DotSizePage, StopEndsItWithTheRowsSentAndEjectsIt) {
  const Printed printed = printPage(1200, 3000, 50);
  EXPECT_TRUE(printed.end.stopped);
  EXPECT_EQ(printed.end.rowsAdded, 50);
  EXPECT_EQ(printed.end.copiesSent, 1);
  EXPECT_TRUE(printed.stream == expectedStream(1200, 50));
}

}  // namespace
}  // namespace kantero
