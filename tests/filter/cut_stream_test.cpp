// SPDX-License-Identifier: Apache-2.0
// A raster stream cut short at every length, printed by the filter's job in
// this process against the memory printer: a cut at a page boundary is a
// shorter job and prints as one; every other cut ends the job with the
// stream's failure, the pages before it sent whole and reported, and the
// page it damaged never reported printed, either not begun or ejected
// where it stopped. tests/fuzz/raster-cut-sweep does the same with the
// built filter over streams CUPS's own filters make.
#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/failure.h"
#include "filter/filter_options.h"
#include "filter/filter_support.h"
#include "filter/print_job.h"
#include "filter/queue_ppd.h"
#include "filter/raster_input.h"
#include "filter/report.h"
#include "gtest/gtest.h"
#include "page/page_events.h"
#include "page/page_printer.h"
#include "printer/channel.h"
#include "printer/models/models.h"
#include "support/bytes.h"
#include "support/memory_destination.h"
#include "support/printer_commands.h"

namespace kantero::testing {
namespace {

struct JobResult {
  bool printed = false;  // the job ended as printed
  bool failed = false;   // it threw a Failure
  MessageId failure{};   // which
  std::string reason;    // and why
  std::string report;    // the lines for CUPS
  std::string stream;    // what the printer got
};

// The filter's job on the bytes, read through a descriptor as the filter
// reads its input.
JobResult printJobOf(const std::string& raster) {
  JobResult result;
  const int fd = memfd_create("raster", MFD_CLOEXEC);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, raster.data(), raster.size()), static_cast<ssize_t>(raster.size()));
  lseek(fd, 0, SEEK_SET);
  char* lines = nullptr;
  size_t linesSize = 0;
  FILE* reportFile = open_memstream(&lines, &linesSize);
  MemoryDestination memory;
  {
    RasterInput input(fd, nullptr);
    if (input.open()) {
      Report report(reportFile);
      PageEvents events;
      PrinterChannel channel(memory, events, 0);
      PagePrinter printer(kanteroModel(), channel, events);
      const QueuePpd noPpd(nullptr);
      try {
        result.printed =
            printJob(input, FilterOptions{}, noPpd, 1, printer, report) == JobEnd::kPrinted;
      } catch (const Failure& failure) {
        result.failed = true;
        result.failure = failure.message();
        result.reason = failure.reason();
      }
    }
  }
  std::fclose(reportFile);
  result.report.assign(lines, linesSize);
  std::free(lines);
  close(fd);
  result.stream = memory.stream();
  return result;
}

int countOf(const std::string& text, const std::string& piece) {
  int count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

// Pages of several sizes, one far wider than tall and one taller than the
// printer's longest page (so that the rows it leaves out are read too).
std::vector<RasterPage> pagesOfTheJob() {
  return {greyPage(40, 30, bandedGrey(40, 30, 3)), greyPage(300, 4, bandedGrey(300, 4, 0)),
          greyPage(24, 20, bandedGrey(24, 20, 1)),
          greyPage(8, 3810, std::string(size_t{8} * 3810, '\x40'))};
}

TEST(CutStream, EveryCutIsAShorterJobAtAPageBoundaryAndAFailureElsewhere) {
  const std::vector<RasterPage> pages = pagesOfTheJob();
  struct Mode {
    const char* name;
    cups_mode_t mode;
  };
  for (const Mode& mode : {Mode{"RaS2, compressed", CUPS_RASTER_WRITE_COMPRESSED},
                           Mode{"RaS3, uncompressed", CUPS_RASTER_WRITE}}) {
    SCOPED_TRACE(mode.name);
    const std::string whole = rasterStream(pages, mode.mode);
    // Where each page ends: the stream of the first k pages, which libcups
    // writes as the start of the whole one.
    std::vector<size_t> ends;
    std::vector<std::string> goodStreams = {""};
    for (size_t k = 1; k <= pages.size(); ++k) {
      const std::string first =
          rasterStream(std::vector<RasterPage>(pages.begin(), pages.begin() + k), mode.mode);
      ASSERT_EQ(whole.compare(0, first.size(), first), 0) << k << " pages are no prefix";
      ends.push_back(first.size());
      const JobResult good = printJobOf(first);
      ASSERT_TRUE(good.printed) << good.reason;
      goodStreams.push_back(good.stream);
    }
    ASSERT_EQ(ends.back(), whole.size());

    // Every length in and around the page headers; in the rows of each
    // page, some 400 cuts.
    std::vector<size_t> lengths;
    size_t start = 0;
    for (size_t end : ends) {
      const size_t rows = start + 1796 + 8;
      for (size_t length = start; length < std::min(rows, end); ++length) lengths.push_back(length);
      const size_t step = std::max<size_t>(7, (end - std::min(rows, end)) / 400);
      for (size_t length = rows; length < end; length += step) lengths.push_back(length);
      for (size_t length = end >= 8 ? end - 8 : 0; length < end; ++length)
        lengths.push_back(length);
      start = end;
    }
    int printedAsGood = 0;
    for (size_t length : lengths) {
      const JobResult r = printJobOf(whole.substr(0, length));
      size_t wholePages = 0;
      while (wholePages < ends.size() && ends[wholePages] <= length) ++wholePages;
      const int reported = countOf(r.report, "PAGE: ");
      const bool atBoundary = wholePages > 0 && ends[wholePages - 1] == length;
      if (atBoundary) {
        EXPECT_TRUE(r.printed) << "cut to " << length << ": " << r.reason;
        EXPECT_EQ(r.stream, goodStreams[wholePages]) << "cut to " << length;
        continue;
      }
      if (r.printed || reported > static_cast<int>(wholePages)) {
        ++printedAsGood;
        ADD_FAILURE() << "cut to " << length << " of " << whole.size() << " printed as good";
        continue;
      }
      if (length <= 4) continue;  // no stream at all, or one with no page
      SCOPED_TRACE("cut to " + std::to_string(length));
      EXPECT_TRUE(r.failed);
      EXPECT_TRUE(r.failure == MessageId::kRasterEnded || r.failure == MessageId::kRasterBad)
          << r.reason;
      EXPECT_EQ(reported, static_cast<int>(wholePages)) << r.report;
      // The pages before sent whole, then at most the damaged page ended by
      // its eject.
      const std::string& before = goodStreams[wholePages];
      ASSERT_EQ(r.stream.compare(0, before.size(), before), 0);
      const std::string damaged = r.stream.substr(before.size());
      if (!damaged.empty()) {
        EXPECT_TRUE(endsWith(damaged, kEject));
        EXPECT_NE(r.reason.find("page " + std::to_string(wholePages + 1) + " ends after row"),
                  std::string::npos)
            << r.reason;
      }
    }
    EXPECT_EQ(printedAsGood, 0);
  }
}

// Where the stream stops says where the job ends: a header cut off names
// its page and begins nothing of it; the rows the printer does not take,
// cut off, keep the page from counting as printed though all its printed
// rows were sent.
TEST(CutStream, TheErrorNamesWhereTheStreamStops) {
  const RasterPage first = greyPage(40, 30, bandedGrey(40, 30, 3));
  const RasterPage tall = greyPage(8, 3900, std::string(size_t{8} * 3900, '\0'));
  const std::string one = rasterStream({first}, CUPS_RASTER_WRITE);
  const std::string withTall = rasterStream({first, tall}, CUPS_RASTER_WRITE);
  struct Case {
    const char* name;
    std::string raster;
    const char* says;
    int pagesSent;  // pages on the printer, the damaged one among them
  };
  const std::vector<Case> cases = {
      {"inside the first header", one.substr(0, 100), "cut off inside the header of page 1", 0},
      {"one byte into the second header", withTall.substr(0, one.size() + 1),
       "cut off inside the header of page 2, which is not printed", 1},
      {"one byte short of the second header", withTall.substr(0, one.size() + 1795),
       "cut off inside the header of page 2", 1},
      {"in the rows the printer takes", withTall.substr(0, one.size() + 1796 + 8 * 2000),
       "page 2 ends after row 2000 of 3900", 2},
      {"in the rows the printer leaves out", withTall.substr(0, one.size() + 1796 + 8 * 3850),
       "page 2 ends after row 3850 of 3900", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const JobResult r = printJobOf(c.raster);
    EXPECT_TRUE(r.failed);
    EXPECT_NE(r.reason.find(c.says), std::string::npos) << r.reason;
    EXPECT_EQ(r.report.find("PAGE: 2"), std::string::npos) << r.report;
    if (c.pagesSent == 0) {
      EXPECT_EQ(r.stream, "");
      continue;
    }
    const DecodedStream decoded = decodeStream(r.stream, 40);
    EXPECT_FALSE(decoded.summary.error);
    ASSERT_EQ(static_cast<int>(decoded.pages.size()), c.pagesSent);
    for (const DotPage& page : decoded.pages) EXPECT_TRUE(page.ejected);
  }
  // The tall page cut among the rows it leaves out was sent as far as the
  // printer takes it.
  const DecodedStream leftOut = decodeStream(printJobOf(cases.back().raster).stream, 40);
  ASSERT_EQ(leftOut.pages.size(), 2u);
  EXPECT_EQ(leftOut.pages[1].rows.size(), 3800u);
}

}  // namespace
}  // namespace kantero::testing
