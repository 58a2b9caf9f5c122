// Page layout: output size, offsets and sampling maps for the cases that
// show each branch.
#include "halftone/page_layout.h"

#include <vector>

#include "common/messages.h"
#include "common/state.h"
#include "gtest/gtest.h"

namespace kantero {
namespace {

struct LayoutCase {
  int16_t sw, sh, paper, x, y, ox, oy;
  int16_t wantWidth, wantHeight, wantOx, wantOy;
};

TEST(PreparePage, SizeAndOffsets) {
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
      // Exactly the paper height: the full-width branch.
      {2400, 3100, 0, 0, 0, -1, -1, 2400, 3100, 0, 0},
      // One size given: the other follows; no centring.
      {640, 480, 0, 1000, 0, -1, 0, 1000, 750, 0, 0},
      {640, 480, 0, 0, 1000, -1, 0, 1333, 1000, 0, 0},
      // Both given: the picture fits the box.
      {640, 480, 0, 1000, 1000, -1, 0, 1000, 750, 0, 0},
      {640, 480, 0, 1000, 500, -1, 0, 666, 500, 0, 0},
      {640, 480, 0, 640, 480, -1, 0, 640, 480, 0, 0},
      // Offsets given stay.
      {640, 480, 0, 0, 0, 100, 200, 2400, 1800, 100, 200},
      {480, 640, 0, 0, 0, 100, 200, 2325, 3100, 100, 200},
      // So thin that no row prints.
      {5000, 2, 0, 0, 0, -1, -1, 2400, 0, 0, 1550},
  };
  for (const LayoutCase& c : cases) {
    clearState();
    RunSettings& run = state.run;
    run.sourceWidth = c.sw;
    run.sourceHeight = c.sh;
    run.paper = c.paper;
    run.printWidth = c.x;
    run.printHeight = c.y;
    run.offsetX = c.ox;
    run.offsetY = c.oy;
    preparePage();
    SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " paper " << c.paper << " -x" << c.x
                                    << " -y" << c.y << " -o" << c.ox << "," << c.oy);
    EXPECT_EQ(run.printWidth, c.wantWidth);
    EXPECT_EQ(run.printHeight, c.wantHeight);
    EXPECT_EQ(run.offsetX, c.wantOx);
    EXPECT_EQ(run.offsetY, c.wantOy);
  }
}

TEST(PreparePage, MapsSampleByTruncation) {
  clearState();
  state.run.sourceWidth = 3;
  state.run.sourceHeight = 2;
  state.run.printWidth = 8;
  preparePage();
  ASSERT_EQ(state.run.printWidth, 8);
  ASSERT_EQ(state.run.printHeight, 5);
  EXPECT_EQ(std::vector<int16_t>(state.columnMap, state.columnMap + 8),
            (std::vector<int16_t>{0, 0, 0, 1, 1, 1, 2, 2}));
  EXPECT_EQ(std::vector<int16_t>(state.rowMap, state.rowMap + 5),
            (std::vector<int16_t>{0, 0, 0, 1, 1}));
}

TEST(PreparePage, MapsStayInsideTheSourceAndNeverFall) {
  for (int16_t sw : {1, 2, 7, 640, 8192, 24576}) {
    for (int16_t paper = 0; paper < 7; ++paper) {
      clearState();
      state.run.sourceWidth = sw;
      state.run.sourceHeight = static_cast<int16_t>(sw / 2 + 1);
      state.run.paper = paper;
      preparePage();
      for (int i = 0; i < state.run.printWidth; ++i) {
        ASSERT_GE(state.columnMap[i], i == 0 ? 0 : state.columnMap[i - 1]);
        ASSERT_LT(state.columnMap[i], state.run.sourceWidth);
      }
      for (int i = 0; i < state.run.printHeight; ++i) {
        ASSERT_GE(state.rowMap[i], i == 0 ? 0 : state.rowMap[i - 1]);
        ASSERT_LT(state.rowMap[i], state.run.sourceHeight);
      }
      ASSERT_LE(state.run.printWidth, kMaxColumns);
      ASSERT_LE(state.run.printHeight, kMaxRows);
    }
  }
}

TEST(PreparePageDeathTest, SizesTheMapsCannotHoldAreRefusedNamingTheOption) {
  struct Refused {
    int16_t sw, sh, x, y;
    const char* widthArgument;
    const char* heightArgument;
    const char* named;
  } cases[] = {
      {1, 100, 100, 0, "-x100", nullptr, "-x100"},       // height 10000
      {640, 480, 0, 3900, nullptr, "-y3900", "-y3900"},  // height beyond the map
      {100, 1, 0, 3000, nullptr, "-y3000", "-y3000"},    // width 300000
      {1, 1000, 2000, 3999, "-x2000", "-y3999", "-y3999"},
  };
  for (const Refused& c : cases) {
    EXPECT_EXIT(
        {
          clearState();
          useUtf8Messages(true);
          state.run.sourceWidth = c.sw;
          state.run.sourceHeight = c.sh;
          state.run.printWidth = c.x;
          state.run.printHeight = c.y;
          state.widthArgument = c.widthArgument;
          state.heightArgument = c.heightArgument;
          preparePage();
        },
        ::testing::ExitedWithCode(2), "")
        << c.named;
  }
}

}  // namespace
}  // namespace kantero
