// SPDX-License-Identifier: Apache-2.0
// Where rastertokantero puts a page: at the offset of the page's imaging
// bounding box from the imageable area of its page size in the queue's PPD,
// in dots, kept inside the printable area. A table of headers and areas
// with the offsets worked out by hand, then a page that CUPS's own image
// filter made (samples/README.md) through the filter with the driver's
// PPD: its first inked dot lands at (681, 775), and every dot is the dot
// the filter prints without a PPD, moved there. A page of the whole
// printable area, as Ghostscript sends it, keeps its bytes.
#include <cmath>
#include <string>
#include <vector>

#include "filter/installed_driver.h"
#include "filter/page_placement.h"
#include "gtest/gtest.h"

namespace kantero::testing {
namespace {

cups_page_header2_t header(unsigned dpi, std::vector<unsigned> box, std::vector<float> fine = {}) {
  cups_page_header2_t h{};
  h.HWResolution[0] = h.HWResolution[1] = dpi;
  for (size_t i = 0; i < box.size(); ++i) h.ImagingBoundingBox[i] = box[i];
  for (size_t i = 0; i < fine.size(); ++i) h.cupsImagingBBox[i] = fine[i];
  return h;
}

SheetArea area(double width, double length, double left, double bottom, double right, double top) {
  SheetArea a;
  a.width = width;
  a.length = length;
  a.left = left;
  a.bottom = bottom;
  a.right = right;
  a.top = top;
  return a;
}

TEST(PagePlacement, OffsetOfTheBoxFromTheImageableAreaKeptInsideIt) {
  const SheetArea a4At300 = area(595, 842, 9.5, 49, 585.5, 793);
  const SheetArea a4At360 = area(595, 842, 57.5, 111, 537.5, 731);
  struct Case {
    const char* name;
    cups_page_header2_t header;
    std::optional<SheetArea> sheet;
    int width, height;
    int x, y;
  };
  const Case cases[] = {
      // (173 - 9.5) * 300 / 72 = 681.25, (793 - 607) * 300 / 72 = 775
      {"image filter, half size", header(300, {173, 235, 421, 607}, {173.5f, 235, 421.5f, 607}),
       a4At300, 1033, 1550, 681, 775},
      // 10 - 9.5 points would be 2 dots right, but the page fills the area.
      {"Ghostscript page", header(300, {10, 49, 586, 793}, {9.5f, 49, 585.5f, 793}), a4At300, 2400,
       3100, 0, 0},
      {"Ghostscript page at 360 dpi", header(360, {58, 111, 538, 731}), a4At360, 2400, 3100, 0, 0},
      // (200 - 57.5) * 5 = 712.5, (731 - 600) * 5 = 655
      {"picture at 360 dpi", header(360, {200, 300, 400, 600}), a4At360, 1000, 1500, 712, 655},
      {"box left of and above the area", header(300, {9, 200, 300, 794}), a4At300, 1212, 2470, 0,
       0},
      // (338 - 9.5) * 300 / 72 = 1368.75, but only 2400 - 1033 = 1367 is room.
      {"box beyond the right edge", header(300, {338, 235, 586, 607}), a4At300, 1033, 1550, 1367,
       775},
      {"page wider than the area", header(300, {100, 49, 700, 793}), a4At300, 2500, 3100, 0, 0},
      {"no box", header(300, {}), a4At300, 1033, 1550, 0, 0},
      // Only the box in fractions of a point: (173.5 - 9.5) * 300 / 72 = 683.3
      {"fractional box only", header(300, {}, {173.5f, 235, 421.5f, 607}), a4At300, 1033, 1550, 683,
       775},
      {"no imageable area known", header(300, {173, 235, 421, 607}), std::nullopt, 1033, 1550, 0,
       0},
      // A custom size is printable to its edges: 50 * 300 / 72 = 208.3,
      // (400 - 300) * 300 / 72 = 416.7
      {"custom size", header(300, {50, 100, 250, 300}), area(300, 400, 0, 0, 300, 400), 833, 833,
       208, 416},
      // A damaged header's box and resolution of any 32-bit size: the
      // page still lies inside the printer's widest row.
      {"damaged header", header(4000000000u, {4000000000u, 0, 4000000000u, 4000000000u}), a4At300,
       100, 100, 2400, 0},
      // A damaged box in fractions of a point with a coordinate that is no
      // number of points: no box, though its other edges would place it.
      {"box with a NaN", header(300, {}, {173.5f, 235, 421.5f, std::nanf("")}), a4At300, 1033, 1550,
       0, 0},
      {"box with an infinity", header(300, {}, {173.5f, 235, 421.5f, HUGE_VALF}), a4At300, 1033,
       1550, 0, 0},
      // A custom area wider than the printer's widest row is bounded by it.
      {"area beyond the widest row", header(300, {600, 0, 700, 100}),
       area(720, 100, 0, 0, 720, 100), 400, 400, 2100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PagePlacement placed = placementOf(c.header, c.sheet, c.width, c.height, 2500, 3800);
    EXPECT_EQ(placed.offsetX, c.x);
    EXPECT_EQ(placed.offsetY, c.y);
  }
}

class PlacedPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!driver_.problem().empty()) GTEST_SKIP() << driver_.problem();
  }
  InstalledDriver driver_;
};

TEST_F(PlacedPageTest, ImageFiltersHalfSizePageLandsWhereItsHeaderSays) {
  const std::string raster =
      readFile(sourceFolder() + "/tests/filter/samples/imagetoraster_a4_scaling50.ras");
  RunResult placed = runFilter(raster, "", driver_.ppd());
  ASSERT_EQ(placed.exitCode, 0) << placed.err;
  EXPECT_NE(placed.err.find("INFO: printing page 1, 1033 x 1550 dots at 300 dpi, 681 dots in and "
                            "775 rows down, Knuth, density 3\n"),
            std::string::npos)
      << placed.err;
  RunResult unplaced = runFilter(raster);
  ASSERT_EQ(unplaced.exitCode, 0) << unplaced.err;
  const DecodedStream page = decodeStream(placed.out, 2400);
  const DecodedStream alone = decodeStream(unplaced.out, 1040);
  ASSERT_EQ(page.pages.size(), 1u);
  ASSERT_EQ(alone.pages.size(), 1u);
  const DotPage& at = page.pages[0];
  const DotPage& bare = alone.pages[0];
  ASSERT_EQ(at.rows.size(), 775u + 1550u);
  // Nothing above or left of (681, 775), and there the frame's corner.
  for (int y = 0; y < 775; ++y) ASSERT_TRUE(blankRow(at.rows[static_cast<size_t>(y)])) << y;
  for (size_t y = 775; y < at.rows.size(); ++y) {
    for (int x = 0; x < 681; ++x) ASSERT_FALSE(dotInked(at.rows[y], x)) << x << "," << y;
  }
  EXPECT_TRUE(dotInked(at.rows[775], 681));
  // Every dot is the filter's own dot of the page, moved.
  for (size_t y = 0; y < bare.rows.size(); ++y) {
    for (int x = 0; x < 1033; ++x) {
      ASSERT_EQ(dotInked(at.rows[775 + y], 681 + x), dotInked(bare.rows[y], x)) << x << "," << y;
    }
  }
}

// Ghostscript's page of the whole printable area: the same bytes with the
// queue's PPD as without it.
TEST_F(PlacedPageTest, PageOfTheWholePrintableAreaKeepsItsBytes) {
  if (findTool("gs").empty()) GTEST_SKIP() << "gs is missing (Debian: ghostscript)";
  TempFolder folder;
  folder.write("page.ps",
               "%!PS\n<< /PageSize [595 842] >> setpagedevice\n"
               "newpath 0 0 moveto 595 0 rlineto 0 842 rlineto closepath 0.5 setgray fill\n"
               "showpage\n");
  RunResult pdf = runProgram(findTool("gs"),
                             {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                              "-sOutputFile=" + folder.file("page.pdf"), folder.file("page.ps")});
  ASSERT_EQ(pdf.exitCode, 0) << pdf.err;
  for (const char* model : kDriverModels) {
    SCOPED_TRACE(model);
    RunResult raster = driver_.cupsfilter(folder.file("page.pdf"), "application/vnd.cups-raster",
                                          {"print-scaling=none"}, model);
    ASSERT_EQ(raster.exitCode, 0) << raster.err;
    RunResult placed = runFilter(raster.out, "", driver_.ppd(model));
    RunResult unplaced = runFilter(raster.out);
    ASSERT_EQ(placed.exitCode, 0) << placed.err;
    EXPECT_EQ(decodeStream(placed.out, 2400).pages.at(0).rows.size(), 3100u);
    EXPECT_TRUE(placed.out == unplaced.out);
  }
}

}  // namespace
}  // namespace kantero::testing
