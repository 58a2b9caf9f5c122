// SPDX-License-Identifier: Apache-2.0
// The copies a page header asks for: sent as far as the job asked CUPS for
// them (the filter's copies argument, at most CUPS's 9999) and as far as
// 256 MB of dots go, with a warning whenever fewer go out than the header
// asked for.
#include <string>
#include <vector>

#include "filter/filter_support.h"
#include "filter/page_copies.h"
#include "gtest/gtest.h"
#include "support/grey_raster_header.h"
#include "support/printer_commands.h"

namespace kantero::testing {
namespace {

TEST(JobCopies, TheArgumentIsANumberOfCopiesWithinCupsLimit) {
  struct Case {
    const char* argument;
    int copies;
  };
  for (const Case& c : {Case{"1", 1}, Case{"3", 3}, Case{"9999", 9999}, Case{"10000", 9999},
                        Case{"99999999999999999999", 1}, Case{"0", 1}, Case{"-2", 1}, Case{"", 1},
                        Case{"2x", 1}, Case{"two", 1}}) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(jobCopiesOf(c.argument), c.copies);
  }
  EXPECT_EQ(jobCopiesOf(nullptr), 1);
}

TEST(PageCopies, BoundedByTheJobAndByTheDotsTheyMake) {
  struct Case {
    unsigned asked;  // by the page header
    int job;         // the job's copies
    int width, height;
    int copies;
    const char* warning;  // a piece of it; "" for none
  };
  const std::vector<Case> cases = {
      {0, 1, 100, 100, 1, ""},
      {1, 5, 100, 100, 1, ""},  // CUPS made the job's copies itself
      {3, 3, 100, 100, 3, ""},
      {3, 5, 100, 100, 3, ""},
      {3, 1, 100, 100, 1, "page 2 asks for 3 copies; the job asks for 1, so 1 is printed"},
      {9999, 2, 100, 100, 2, "the job asks for 2, so 2 are printed"},
      {9999, 9999, 8, 2, 9999, ""},
      // 256 MB are 268435456 bytes; the largest page is 313 x 3800 of them.
      {9999, 9999, 2500, 3800, 225,
       "page 2 asks for 9999 copies; 9999 copies would make 11341 MB of dots, more than the 256 "
       "MB the copies of a page may make, so 225 are printed"},
      {300, 9999, 2500, 3800, 225, "so 225 are printed"},
      {225, 9999, 2500, 3800, 225, ""},
      {2, 2, 0, 10, 2, ""},  // a page of no dots makes none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.asked) + " asked, " + std::to_string(c.job) + " in the job, " +
                 std::to_string(c.width) + " x " + std::to_string(c.height));
    const cups_page_header2_t header = greyRasterHeader(8, 8, c.asked);
    const PageCopies copies = copiesOfPage(header, 2, c.job, c.width, c.height);
    EXPECT_EQ(copies.count, c.copies);
    if (*c.warning == '\0') {
      EXPECT_EQ(copies.warning, "");
    } else {
      EXPECT_NE(copies.warning.find(c.warning), std::string::npos) << copies.warning;
    }
  }
}

// A small stream from elsewhere that asks for 9999 copies of a page makes
// the copies of the job, not gigabytes.
TEST(PageCopies, AForeignStreamAskingForThousandsMakesTheJobsCopies) {
  RasterPage page = greyPage(2400, 3100, bandedGrey(2400, 3100, 0));
  page.copies = 9999;
  const std::string raster = rasterStream({page});
  struct Case {
    const char* jobCopies;
    int sent;
  };
  for (const Case& c : {Case{"1", 1}, Case{"3", 3}}) {
    SCOPED_TRACE(c.jobCopies);
    RunResult r = runFilter(raster, "", "", c.jobCopies);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("WARNING: page 1 asks for 9999 copies; the job asks for " +
                         std::string(c.jobCopies)),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("PAGE: 1 " + std::to_string(c.sent) + "\n"), std::string::npos) << r.err;
    const DecodedStream decoded = decodeStream(r.out, 2400);
    ASSERT_FALSE(decoded.summary.error);
    ASSERT_EQ(static_cast<int>(decoded.pages.size()), c.sent);
    for (const DotPage& copy : decoded.pages) EXPECT_EQ(copy.rows, decoded.pages[0].rows);
  }
}

// The largest page, white, asking for 9999 copies in a job of 9999: the
// bound of the dots lets 225 go out, each one eject.
TEST(PageCopies, TheDotsOfTheCopiesAreBounded) {
  RasterPage white = greyPage(2500, 3800, std::string(size_t{2500} * 3800, '\xff'));
  white.copies = 9999;
  RunResult r = runFilter(rasterStream({white}), "", "", "9999");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("so 225 are printed"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("PAGE: 1 225\n"), std::string::npos) << r.err;
  std::string ejects;
  for (int i = 0; i < 225; ++i) ejects += kEject;
  EXPECT_EQ(r.out, kReset + ejects);
}

}  // namespace
}  // namespace kantero::testing
