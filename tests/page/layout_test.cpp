// SPDX-License-Identifier: Apache-2.0
// Page layout: output size, offsets and sampling maps for the cases that
// show each branch, worked by hand, and the sizes it refuses.
#include "page/layout.h"

#include <vector>

#include "common/failure.h"
#include "gtest/gtest.h"
#include "printer/models/models.h"
#include "support/known_tables.h"

namespace kantero {
namespace {

struct LayoutCase {
  int sw, sh, paper, x, y, ox, oy;
  int wantWidth, wantHeight, wantOx, wantOy;
};

TEST(LayOutPage, SizeAndOffsets) {
  const LayoutCase cases[] = {
      // Fit to paper 0 (2400 x 3100): wide picture at full width, top edge.
      {640, 480, 0, 0, 0, -1, 0, 2400, 1800, 0, 0},
      {640, 480, 0, 0, 0, -1, -1, 2400, 1800, 0, 650},
      // Tall picture: full height, centred across.
      {480, 640, 0, 0, 0, -1, 0, 2325, 3100, 37, 0},
      {10, 200, 0, 0, 0, -1, 0, 155, 3100, 1122, 0},
      // Other papers.
      {640, 480, 5, 0, 0, -1, -1, 1100, 825, 0, 237},
      {640, 480, 4, 0, 0, -1, 0, 1066, 800, 717, 0},
      // Exactly the paper height: the full-width branch. 103 x 33 on paper 4
      // (2500 x 800): q = 33 * 2500 / 103 = 800, so the picture spans the
      // full width at (0, 0); the full-height branch would make it
      // 103 * 800 / 33 = 2496 wide, centred at 2.
      {103, 33, 4, 0, 0, -1, -1, 2500, 800, 0, 0},
      {2400, 3100, 0, 0, 0, -1, -1, 2400, 3100, 0, 0},
      // One size given: the other follows; no centring.
      {640, 480, 0, 1000, 0, -1, 0, 1000, 750, 0, 0},
      {640, 480, 0, 0, 1000, -1, 0, 1333, 1000, 0, 0},
      // Both given: the picture fits the box.
      {640, 480, 0, 1000, 1000, -1, 0, 1000, 750, 0, 0},
      {640, 480, 0, 1000, 500, -1, 0, 666, 500, 0, 0},
      {640, 480, 0, 640, 480, -1, 0, 640, 480, 0, 0},
      // Offsets given stay, 0 too: only a negative one asks for centring.
      {640, 480, 0, 0, 0, 100, 200, 2400, 1800, 100, 200},
      {480, 640, 0, 0, 0, 100, 200, 2325, 3100, 100, 200},
      {480, 640, 0, 0, 0, 0, 0, 2325, 3100, 0, 0},
      {640, 480, 0, 0, 0, 0, 0, 2400, 1800, 0, 0},
      // The tallest page the row map holds, asked for with -y.
      {10, 200, 0, 0, 3800, -1, 0, 190, 3800, 0, 0},
      // So thin that no row prints.
      {5000, 2, 0, 0, 0, -1, -1, 2400, 0, 0, 1550},
  };
  for (const LayoutCase& c : cases) {
    LayoutRequest request;
    request.paper = c.paper;
    request.printWidth = c.x;
    request.printHeight = c.y;
    request.offsetX = c.ox;
    request.offsetY = c.oy;
    const PageLayout layout = layOutPage(request, c.sw, c.sh, kanteroModel());
    SCOPED_TRACE(::testing::Message() << c.sw << "x" << c.sh << " paper " << c.paper << " -x" << c.x
                                      << " -y" << c.y << " -o" << c.ox << "," << c.oy);
    EXPECT_EQ(layout.width, c.wantWidth);
    EXPECT_EQ(layout.height, c.wantHeight);
    EXPECT_EQ(layout.offsetX, c.wantOx);
    EXPECT_EQ(layout.offsetY, c.wantOy);
  }
}

// The paper table against its copy typed by hand, and each paper's area as
// a page: a picture of the paper's own size fills it.
TEST(BuiltInTables, EachPaperIsItsDocumentedPrintableArea) {
  for (int paper = 0; paper < 7; ++paper) {
    SCOPED_TRACE(::testing::Message() << "paper " << paper);
    const testing::KnownPaper& typed = testing::kKnownPapers[paper];
    EXPECT_EQ(kanteroModel().papers[paper].widthDots, typed.width);
    EXPECT_EQ(kanteroModel().papers[paper].heightDots, typed.height);
    LayoutRequest request;
    request.paper = paper;
    const PageLayout layout = layOutPage(request, typed.width, typed.height, kanteroModel());
    EXPECT_EQ(layout.width, typed.width);
    EXPECT_EQ(layout.height, typed.height);
  }
  // The seven papers of -p come first; the driver may offer more after them.
  EXPECT_GE(kanteroModel().papers.size(), 7u);
}

TEST(LayOutPage, MapsSampleByTruncation) {
  LayoutRequest request;
  request.printWidth = 8;
  const PageLayout layout = layOutPage(request, 3, 2, kanteroModel());
  ASSERT_EQ(layout.width, 8);
  ASSERT_EQ(layout.height, 5);
  EXPECT_EQ(std::vector<int16_t>(layout.columnMap, layout.columnMap + 8),
            (std::vector<int16_t>{0, 0, 0, 1, 1, 1, 2, 2}));
  EXPECT_EQ(std::vector<int16_t>(layout.rowMap, layout.rowMap + 5),
            (std::vector<int16_t>{0, 0, 0, 1, 1}));
}

TEST(LayOutPage, MapsStayInsideTheSourceAndNeverFall) {
  for (int sw : {1, 2, 7, 640, 8192, 24576}) {
    for (int paper = 0; paper < 7; ++paper) {
      LayoutRequest request;
      request.paper = paper;
      const int sh = sw / 2 + 1;
      const PageLayout layout = layOutPage(request, sw, sh, kanteroModel());
      for (int i = 0; i < layout.width; ++i) {
        ASSERT_GE(layout.columnMap[i], i == 0 ? 0 : layout.columnMap[i - 1]);
        ASSERT_LT(layout.columnMap[i], sw);
      }
      for (int i = 0; i < layout.height; ++i) {
        ASSERT_GE(layout.rowMap[i], i == 0 ? 0 : layout.rowMap[i - 1]);
        ASSERT_LT(layout.rowMap[i], sh);
      }
      ASSERT_LE(layout.width, kanteroModel().maxColumns);
      ASSERT_LE(layout.height, kanteroModel().maxRows);
    }
  }
}

TEST(LayOutPage, SizesThePageCannotHoldAreRefusedNamingTheOption) {
  struct Refused {
    int sw, sh, x, y;
    const char* widthArgument;
    const char* heightArgument;
    const char* named;
  } cases[] = {
      {1, 100, 100, 0, "-x100", nullptr, "-x100"},       // height 10000
      {640, 480, 0, 3900, nullptr, "-y3900", "-y3900"},  // height beyond the map
      {10, 200, 0, 3801, nullptr, "-y3801", "-y3801"},   // one row beyond it
      {100, 1, 0, 3000, nullptr, "-y3000", "-y3000"},    // width 300000
      {1, 1000, 2000, 3999, "-x2000", "-y3999", "-y3999"},
      {1, 1000, 2000, 0, "-X2000", nullptr, "-X2000"},  // as the user typed it
  };
  for (const Refused& c : cases) {
    LayoutRequest request;
    request.printWidth = c.x;
    request.printHeight = c.y;
    request.widthArgument = c.widthArgument;
    request.heightArgument = c.heightArgument;
    try {
      layOutPage(request, c.sw, c.sh, kanteroModel());
      ADD_FAILURE() << c.named << " was laid out";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.message(), MessageId::kParameterError) << c.named;
      EXPECT_EQ(failure.text(), c.named);
      EXPECT_EQ(failure.exitCode(), kExitParameter) << c.named;
    }
  }
}

}  // namespace
}  // namespace kantero
