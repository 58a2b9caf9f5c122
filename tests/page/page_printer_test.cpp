// SPDX-License-Identifier: Apache-2.0
// The per-page printer against the memory printer: rows pushed one at a
// time as grey (either way round) or as levels give the same bytes, which
// are the reference halftoner's dots in the commands of the printer
// stream; blank rows at the top join the vertical offset and those at the
// bottom are left out when the setup asks; copies, stops, the end report
// and a job of two pages; a large error-diffusion page, halftoned in bands
// on threads of the printer's own, gives the same stream on any number of
// threads; a held page sends nothing until it is released, then the same
// stream; the photo halftone of the setup's dot size, never in bands; rows
// of finished dots.
#include "page/page_printer.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "halftone/density.h"
#include "halftone/photo_tables.h"
#include "printer/models/models.h"
#include "support/bytes.h"
#include "support/memory_destination.h"
#include "support/printer_commands.h"
#include "support/reference_halftone.h"

namespace kantero {
namespace {

using testing::Bytes;
using testing::kEject;
using testing::kReset;
using testing::rasterLine;
using testing::ReferenceHalftoner;
using testing::verticalOffset;

// Logs the page's reports, each with the number of blocks the printer had
// by then, and asks to stop once `stopAfterAsking` questions were answered.
class RecordingEvents final : public PageEvents {
 public:
  explicit RecordingEvents(const MemoryDestination& printer) : printer_(printer) {}
  void pageFinished() override {
    lines.push_back("finished after block " + std::to_string(printer_.blocks.size()));
  }
  bool stopRequested() override { return ++asked_ > stopAfterAsking; }

  int stopAfterAsking = 1 << 30;
  std::vector<std::string> lines;

 private:
  const MemoryDestination& printer_;
  int asked_ = 0;
};

// One job on the memory printer: the page printer, its channel and what
// it reported.
struct Job {
  MemoryDestination printer;
  RecordingEvents events{printer};
  PrinterChannel channel{printer, events, 0};
  PagePrinter pages{kanteroModel(), channel, events};
  Job() { pages.startJob(); }
};

// A grey picture of width x height: a ramp with a dark band, so that every
// method meets every kind of row.
std::vector<Bytes> greyRows(int width, int height) {
  std::vector<Bytes> rows;
  for (int y = 0; y < height; ++y) {
    Bytes row;
    for (int x = 0; x < width; ++x) {
      row.push_back(static_cast<uint8_t>(y == 3 ? 20 : (x * 255 / width + y * 37) % 256));
    }
    rows.push_back(row);
  }
  return rows;
}

PageSetup setupFor(HalftoneMethod method, int width, int height) {
  PageSetup setup;
  setup.method = method;
  setup.levels = levelTableForCurve(3, method);
  setup.width = width;
  setup.height = height;
  return setup;
}

Bytes inverted(const Bytes& row) {
  Bytes out;
  for (uint8_t b : row) out.push_back(static_cast<uint8_t>(255 - b));
  return out;
}

// The matrix the reference halftoner uses for the method (-d numbers, the
// threshold as 32 everywhere).
testing::Matrix referenceMatrix(HalftoneMethod method) {
  if (method == HalftoneMethod::kThreshold) {
    testing::Matrix middle;
    middle.fill(32);
    return middle;
  }
  return testing::builtInMatrix(static_cast<int>(method));
}

int referenceMethod(HalftoneMethod method) {
  return method == HalftoneMethod::kThreshold ? 0 : static_cast<int>(method);
}

TEST(PagePrinter, RowsAsGreyEitherWayRoundOrAsLevelsGiveTheReferenceStream) {
  constexpr int kWidth = 37, kHeight = 20, kOffsetX = 5, kOffsetY = 3;
  const std::vector<Bytes> grey = greyRows(kWidth, kHeight);
  for (HalftoneMethod method :
       {HalftoneMethod::kKnuth, HalftoneMethod::kSpiral, HalftoneMethod::kBayer,
        HalftoneMethod::kErrorDiffusion, HalftoneMethod::kThreshold}) {
    SCOPED_TRACE("method " + std::to_string(static_cast<int>(method)));
    PageSetup setup = setupFor(method, kWidth, kHeight);
    setup.offsetX = kOffsetX;
    setup.offsetY = kOffsetY;

    ReferenceHalftoner reference(referenceMethod(method), referenceMatrix(method));
    std::string expected = kReset + verticalOffset(kOffsetY);
    for (const Bytes& row : grey) {
      Bytes levels;
      for (uint8_t g : row) levels.push_back(setup.levels.levelOfGrey[g]);
      expected += rasterLine(kOffsetX, reference.next(levels));
    }
    expected += kEject;

    enum Way { kGrey, kInkAt255, kLevels };
    for (Way way : {kGrey, kInkAt255, kLevels}) {
      SCOPED_TRACE("way " + std::to_string(way));
      Job job;
      PageSetup pageSetup = setup;
      pageSetup.inkAt255 = way == kInkAt255;
      job.pages.startPage(pageSetup);
      for (const Bytes& row : grey) {
        if (way == kLevels) {
          for (int x = 0; x < kWidth; ++x)
            job.pages.levelRow()[x] = setup.levels.levelOfGrey[row[x]];
          job.pages.addLevelRow();
        } else {
          job.pages.addGreyRow((way == kInkAt255 ? inverted(row) : row).data());
        }
      }
      const PageEnd end = job.pages.finishPage();
      job.pages.finishJob();
      EXPECT_EQ(end.rowsAdded, kHeight);
      EXPECT_EQ(end.copiesSent, 1);
      EXPECT_FALSE(end.stopped);
      EXPECT_TRUE(job.printer.finished);
      EXPECT_EQ(job.printer.stream(), expected);
    }
  }
}

// A Photo page is the photo halftoner of the setup's dot size on the
// levels of the setup's table, whichever way its rows come; each dot size
// gives a page of its own.
TEST(PagePrinter, PhotoPagesAreThePhotoHalftoneOfTheSetupsDotSize) {
  constexpr int kWidth = 53, kHeight = 24;
  const std::vector<Bytes> grey = greyRows(kWidth, kHeight);
  std::vector<std::string> streams;
  for (int s = 0; s < kDotSizeCount; ++s) {
    const DotSize size = static_cast<DotSize>(s);
    SCOPED_TRACE(dotSizeName(size));
    PageSetup setup = setupFor(HalftoneMethod::kPhoto, kWidth, kHeight);
    setup.levels = photoLevelTable(5);
    setup.dotSize = size;
    std::unique_ptr<Halftoner> photo = photoHalftoner(size);
    std::string expected = kReset;
    alignas(64) uint8_t levels[kWidth + kLevelRowMargin] = {};
    uint8_t dots[(kWidth + 7) / 8];
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) levels[x] = setup.levels.levelOfGrey[grey[y][x]];
      photo->halftoneRow(y, levels, kWidth, dots);
      expected += rasterLine(0, Bytes(dots, dots + sizeof dots));
    }
    expected += kEject;
    for (bool asLevels : {false, true}) {
      Job job;
      job.pages.startPage(setup);
      for (const Bytes& row : grey) {
        if (asLevels) {
          for (int x = 0; x < kWidth; ++x)
            job.pages.levelRow()[x] = setup.levels.levelOfGrey[row[x]];
          job.pages.addLevelRow();
        } else {
          job.pages.addGreyRow(row.data());
        }
      }
      job.pages.finishPage();
      EXPECT_EQ(job.printer.stream(), expected) << (asLevels ? "levels" : "grey");
    }
    for (const std::string& other : streams) EXPECT_NE(other, expected);
    streams.push_back(expected);
  }
}

// Rows of finished dots go out as they are, through the same rules as
// halftoned ones: blank rows at the top join the offset and those at the
// bottom are left out, copies repeat them, rows beyond the height are not
// printed. The method of the setup does not touch them.
TEST(PagePrinter, DotRowsGoOutAsTheyAreWithTheRulesOfHalftonedRows) {
  constexpr int kWidth = 20;  // 3 bytes, the last half used
  const Bytes blank(3, 0), a{0x81, 0x00, 0xF0}, b{0x00, 0x3C, 0x10};
  const std::vector<Bytes> rows = {blank, blank, a, blank, b, blank, blank};
  const std::string onePage =
      verticalOffset(3) + rasterLine(0, a) + rasterLine(0, blank) + rasterLine(0, b) + kEject;
  for (HalftoneMethod method : {HalftoneMethod::kErrorDiffusion, HalftoneMethod::kPhoto}) {
    SCOPED_TRACE("method " + std::to_string(static_cast<int>(method)));
    Job job;
    PageSetup setup = setupFor(method, kWidth, static_cast<int>(rows.size()));
    setup.offsetY = 1;
    setup.skipTopBlankRows = setup.leaveOutBottomBlankRows = true;
    setup.copies = 2;
    job.pages.startPage(setup);
    for (const Bytes& row : rows) job.pages.addDotRow(row.data());
    job.pages.addDotRow(a.data());  // beyond the height
    const PageEnd end = job.pages.finishPage();
    EXPECT_EQ(end.rowsAdded, static_cast<int>(rows.size()));
    EXPECT_EQ(end.copiesSent, 2);
    EXPECT_EQ(job.printer.stream(), kReset + onePage + onePage);
  }
}

// A page of threshold rows, W white and K with ink: its stream under each
// policy for blank rows, worked by hand.
TEST(PagePrinter, BlankRowsJoinTheOffsetAtTheTopAndAreLeftOutAtTheBottom) {
  constexpr int kWidth = 16;
  const Bytes white(kWidth, 255), ink(kWidth, 0);
  const Bytes noDots(2, 0), allDots(2, 0xFF);
  const std::string blankLine = rasterLine(0, noDots), inkLine = rasterLine(0, allDots);
  struct Case {
    const char* name;
    std::string rows;  // W or K per row
    bool skipTop, leaveOutBottom;
    std::string expected;  // after the reset
  };
  const Case cases[] = {
      {"all rows sent", "WWKWKWWW", false, false,
       verticalOffset(4) + blankLine + blankLine + inkLine + blankLine + inkLine + blankLine +
           blankLine + blankLine + kEject},
      {"top rows join the offset", "WWKWKWWW", true, false,
       verticalOffset(6) + inkLine + blankLine + inkLine + blankLine + blankLine + blankLine +
           kEject},
      {"bottom rows left out", "WWKWKWWW", false, true,
       verticalOffset(4) + blankLine + blankLine + inkLine + blankLine + inkLine + kEject},
      {"both", "WWKWKWWW", true, true, verticalOffset(6) + inkLine + blankLine + inkLine + kEject},
      {"a white page is only an eject", "WWWW", true, true, kEject},
      {"ink from the first row: no offset of 0", "KWK", true, true,
       verticalOffset(4) + inkLine + blankLine + inkLine + kEject},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Job job;
    PageSetup setup = setupFor(HalftoneMethod::kThreshold, kWidth, static_cast<int>(c.rows.size()));
    setup.offsetY = 4;
    setup.skipTopBlankRows = c.skipTop;
    setup.leaveOutBottomBlankRows = c.leaveOutBottom;
    job.pages.startPage(setup);
    for (char r : c.rows) job.pages.addGreyRow((r == 'K' ? ink : white).data());
    job.pages.finishPage();
    job.pages.finishJob();
    EXPECT_EQ(job.printer.stream(), kReset + c.expected);
  }
}

// Whether a row is blank is judged on every dot of the page's width, the
// last partial byte too; blank rows at the top of a page that lies at the
// top of the printable area give no vertical offset at all.
TEST(PagePrinter, RowInkedOnlyInItsLastDotIsNoBlankRow) {
  constexpr int kWidth = 13;
  Bytes lastDot(kWidth, 255);
  lastDot[kWidth - 1] = 0;
  const Bytes white(kWidth, 255);
  for (int offsetY : {0, 2}) {
    SCOPED_TRACE("offset " + std::to_string(offsetY));
    Job job;
    PageSetup setup = setupFor(HalftoneMethod::kThreshold, kWidth, 4);
    setup.offsetY = offsetY;
    setup.skipTopBlankRows = setup.leaveOutBottomBlankRows = true;
    job.pages.startPage(setup);
    for (const Bytes* row : std::vector<const Bytes*>{&lastDot, &white, &lastDot, &white}) {
      job.pages.addGreyRow(row->data());
    }
    job.pages.finishPage();
    const std::string inked = rasterLine(0, Bytes{0x00, 0x08});
    const std::string blank = rasterLine(0, Bytes{0x00, 0x00});
    EXPECT_EQ(job.printer.stream(), kReset + (offsetY > 0 ? verticalOffset(offsetY) : "") + inked +
                                        blank + inked + kEject);
  }
}

// The copies are the page's own rows again, each ejected, its blank rows
// at the top and the bottom left out as on the first; a stop asked for
// between copies ends them there.
TEST(PagePrinter, CopiesSendThePageAgainUntilAStopIsAsked) {
  constexpr int kWidth = 24;
  std::vector<Bytes> grey = greyRows(kWidth, 9);
  grey.insert(grey.begin(), 2, Bytes(kWidth, 255));
  grey.insert(grey.end(), 3, Bytes(kWidth, 255));
  const int kHeight = static_cast<int>(grey.size());
  std::string onePage;
  {
    Job job;
    PageSetup setup = setupFor(HalftoneMethod::kThreshold, kWidth, kHeight);
    setup.skipTopBlankRows = setup.leaveOutBottomBlankRows = true;
    job.pages.startPage(setup);
    for (const Bytes& row : grey) job.pages.addGreyRow(row.data());
    job.pages.finishPage();
    onePage = job.printer.stream().substr(kReset.size());
    ASSERT_EQ(onePage.substr(0, 5), verticalOffset(2));
  }
  for (int stopAfter : {100, 1, 0}) {
    SCOPED_TRACE("stop after " + std::to_string(stopAfter) + " questions");
    Job job;
    PageSetup setup = setupFor(HalftoneMethod::kThreshold, kWidth, kHeight);
    setup.skipTopBlankRows = setup.leaveOutBottomBlankRows = true;
    setup.copies = 3;
    job.pages.startPage(setup);
    for (const Bytes& row : grey) job.pages.addGreyRow(row.data());
    job.events.stopAfterAsking = stopAfter;
    const PageEnd end = job.pages.finishPage();
    const int copies = stopAfter >= 2 ? 3 : stopAfter + 1;
    EXPECT_EQ(end.copiesSent, copies);
    EXPECT_EQ(end.stopped, copies < 3);
    std::string expected = kReset;
    for (int i = 0; i < copies; ++i) expected += onePage;
    EXPECT_EQ(job.printer.stream(), expected);
    EXPECT_EQ(job.printer.pagesFinished, copies);
  }
}

// A page stopped early is ejected where it stopped, with no copies and no
// report of a finished page; rows beyond the height are not printed.
TEST(PagePrinter, StoppedPageIsEjectedWhereItStoppedAndRowsBeyondItsHeightAreNotPrinted) {
  const Bytes ink(8, 0);
  Job stopped;
  PageSetup setup = setupFor(HalftoneMethod::kThreshold, 8, 5);
  setup.copies = 2;
  stopped.pages.startPage(setup);
  stopped.pages.addGreyRow(ink.data());
  stopped.pages.addGreyRow(ink.data());
  const PageEnd end = stopped.pages.finishPage(true);
  EXPECT_TRUE(end.stopped);
  EXPECT_EQ(end.rowsAdded, 2);
  EXPECT_EQ(end.copiesSent, 1);
  const std::string inkLine = rasterLine(0, Bytes{0xFF});
  EXPECT_EQ(stopped.printer.stream(), kReset + inkLine + inkLine + kEject);
  EXPECT_TRUE(stopped.events.lines.empty());

  Job overfull;
  overfull.pages.startPage(setupFor(HalftoneMethod::kThreshold, 8, 2));
  for (int i = 0; i < 4; ++i) overfull.pages.addGreyRow(ink.data());
  EXPECT_EQ(overfull.pages.finishPage().rowsAdded, 2);
  EXPECT_EQ(overfull.printer.stream(), kReset + inkLine + inkLine + kEject);
}

// The page is reported finished once its rows are out, before its eject;
// the pages of a job share one reset, and each page starts afresh.
TEST(PagePrinter, JobOfTwoPagesReportsEachBeforeItsEjectAndHasOneReset) {
  constexpr int kWidth = 30, kHeight = 6;
  const std::vector<Bytes> grey = greyRows(kWidth, kHeight);
  Job job;
  size_t ejects = 0;
  std::vector<std::string> expected;
  for (int page = 0; page < 2; ++page) {
    job.pages.startPage(setupFor(HalftoneMethod::kErrorDiffusion, kWidth, kHeight));
    for (const Bytes& row : grey) job.pages.addGreyRow(row.data());
    expected.push_back("finished after block " + std::to_string(job.printer.blocks.size()));
    job.pages.finishPage();
    ++ejects;
    EXPECT_EQ(job.printer.blocks.back(), kEject);
  }
  job.pages.finishJob();
  EXPECT_EQ(job.events.lines, expected);
  EXPECT_EQ(job.printer.pagesFinished, 2);
  const std::string stream = job.printer.stream();
  const std::string firstPage = stream.substr(kReset.size(), (stream.size() - kReset.size()) / 2);
  // Error diffusion carries nothing from the first page into the second.
  EXPECT_EQ(stream, kReset + firstPage + firstPage);
  EXPECT_EQ(ejects, 2u);
}

// KANTERO_THREADS for the printers made while it lives.
class ThreadCap {
 public:
  explicit ThreadCap(const char* threads) { setenv("KANTERO_THREADS", threads, 1); }
  ~ThreadCap() { unsetenv("KANTERO_THREADS"); }
};

// A page large enough to be halftoned in bands: 1100 x 700 dots, five full
// bands and part of a sixth, with white rows at the top and the bottom.
constexpr int kLargeWidth = 1100, kLargeHeight = 700;

std::vector<Bytes> largePage() {
  std::vector<Bytes> rows = greyRows(kLargeWidth, kLargeHeight - 40);
  rows.insert(rows.begin(), 15, Bytes(kLargeWidth, 255));
  rows.insert(rows.end(), 25, Bytes(kLargeWidth, 255));
  return rows;
}

// How the test hands a page's rows over.
enum class RowsAs { kGrey, kLevels };

// Prints the page under `setup` with error diffusion on a printer made under
// KANTERO_THREADS=threads.
std::string printedOnThreads(const char* threads, PageSetup setup, const std::vector<Bytes>& rows,
                             RowsAs as) {
  ThreadCap cap(threads);
  Job job;
  job.pages.startPage(setup);
  for (const Bytes& row : rows) {
    if (as == RowsAs::kLevels) {
      for (size_t x = 0; x < row.size(); ++x)
        job.pages.levelRow()[x] = setup.levels.levelOfGrey[row[x]];
      job.pages.addLevelRow();
    } else {
      job.pages.addGreyRow(row.data());
    }
  }
  job.pages.finishPage();
  job.pages.finishJob();
  return job.printer.stream();
}

TEST(PagePrinter, LargeErrorDiffusionPageIsTheReferenceOnAnyNumberOfThreads) {
  const std::vector<Bytes> rows = largePage();
  PageSetup setup = setupFor(HalftoneMethod::kErrorDiffusion, kLargeWidth, kLargeHeight);
  setup.offsetX = 7;
  setup.offsetY = 3;
  ReferenceHalftoner reference(4, testing::builtInMatrix(4));
  std::string expected = kReset + verticalOffset(3);
  for (const Bytes& row : rows) {
    Bytes levels;
    for (uint8_t g : row) levels.push_back(setup.levels.levelOfGrey[g]);
    expected += rasterLine(7, reference.next(levels));
  }
  expected += kEject;
  for (const char* threads : {"1", "2", "3", "5", "64"}) {
    for (RowsAs as : {RowsAs::kGrey, RowsAs::kLevels}) {
      SCOPED_TRACE(std::string("KANTERO_THREADS=") + threads +
                   (as == RowsAs::kGrey ? ", grey rows" : ", level rows"));
      EXPECT_TRUE(printedOnThreads(threads, setup, rows, as) == expected);
    }
  }
}

// Only error diffusion is halftoned in bands: a Photo page large enough for
// them is the photo halftoner's own, for the setup's dot size, on any
// number of threads.
TEST(PagePrinter, LargePhotoPageIsThePhotoHalftoneOnAnyNumberOfThreads) {
  const std::vector<Bytes> rows = largePage();
  PageSetup setup = setupFor(HalftoneMethod::kPhoto, kLargeWidth, kLargeHeight);
  setup.levels = photoLevelTable(3);
  setup.dotSize = DotSize::kDiameter160;
  std::unique_ptr<Halftoner> photo = photoHalftoner(setup.dotSize);
  std::vector<uint8_t> levels(kLargeWidth + kLevelRowMargin);
  uint8_t dots[(kLargeWidth + 7) / 8];
  std::string expected = kReset;
  for (int y = 0; y < kLargeHeight; ++y) {
    for (int x = 0; x < kLargeWidth; ++x) levels[x] = setup.levels.levelOfGrey[rows[y][x]];
    photo->halftoneRow(y, levels.data(), kLargeWidth, dots);
    expected += rasterLine(0, Bytes(dots, dots + sizeof dots));
  }
  expected += kEject;
  for (const char* threads : {"1", "4"}) {
    SCOPED_TRACE(std::string("KANTERO_THREADS=") + threads);
    EXPECT_TRUE(printedOnThreads(threads, setup, rows, RowsAs::kGrey) == expected);
  }
}

// Blank rows left out, ink at 255, copies, a page just large enough and one
// just too small to go in bands: the same stream on several threads as on
// one.
TEST(PagePrinter, LargeErrorDiffusionPageOnSeveralThreadsIsTheOneThreadStream) {
  const std::vector<Bytes> rows = largePage();
  struct Case {
    const char* what;
    int width, height;
    bool skipTop, leaveOutBottom, inkAt255;
    int copies;
  };
  const Case cases[] = {
      {"blank rows left out", kLargeWidth, kLargeHeight, true, true, false, 1},
      {"ink at 255, two copies", kLargeWidth, kLargeHeight, false, false, true, 2},
      {"1000 x 512, the smallest in bands", 1000, 512, true, false, false, 3},
      {"999 x 700, too narrow for bands", 999, kLargeHeight, false, true, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageSetup setup = setupFor(HalftoneMethod::kErrorDiffusion, c.width, c.height);
    setup.skipTopBlankRows = c.skipTop;
    setup.leaveOutBottomBlankRows = c.leaveOutBottom;
    setup.inkAt255 = c.inkAt255;
    setup.copies = c.copies;
    std::vector<Bytes> page(rows.begin(), rows.begin() + c.height);
    for (Bytes& row : page) row.resize(static_cast<size_t>(c.width));
    const std::string oneThread = printedOnThreads("1", setup, page, RowsAs::kGrey);
    EXPECT_TRUE(printedOnThreads("4", setup, page, RowsAs::kGrey) == oneThread);
  }
}

// Rows waiting in a band go out on sendPendingRows, before the page ends:
// the stream is then the page's first rows, as the one-thread printer sent
// them.
TEST(PagePrinter, PendingRowsOfABandGoOutWhenAsked) {
  const std::vector<Bytes> rows = largePage();
  const PageSetup setup = setupFor(HalftoneMethod::kErrorDiffusion, kLargeWidth, kLargeHeight);
  std::string oneThread;
  {
    ThreadCap cap("1");
    Job job;
    job.pages.startPage(setup);
    for (int i = 0; i < 300; ++i) job.pages.addGreyRow(rows[static_cast<size_t>(i)].data());
    oneThread = job.printer.stream();
  }
  ThreadCap cap("4");
  Job job;
  job.pages.startPage(setup);
  for (int i = 0; i < 300; ++i) job.pages.addGreyRow(rows[static_cast<size_t>(i)].data());
  job.pages.sendPendingRows();
  EXPECT_TRUE(job.printer.stream() == oneThread);
}

// A held page sends nothing while its rows come, then, released, the
// stream of a page started as usual; sent in part, the page ends after the
// rows sent, and its copies repeat just those.
TEST(PagePrinter, HeldPageSendsNothingUntilReleasedThenTheRowsSent) {
  const std::vector<Bytes> rows = largePage();
  struct Case {
    const char* what;
    HalftoneMethod method;
    const char* threads;
    int rowsSent;
    int copies;
  };
  const Case cases[] = {
      {"error diffusion in bands, all rows", HalftoneMethod::kErrorDiffusion, "4", kLargeHeight, 1},
      {"error diffusion on one thread, all rows", HalftoneMethod::kErrorDiffusion, "1",
       kLargeHeight, 1},
      {"error diffusion in bands, 300 rows and a copy", HalftoneMethod::kErrorDiffusion, "4", 300,
       2},
      {"ordered dithering, 10 rows", HalftoneMethod::kBayer, "4", 10, 1},
      // Past the white rows at the top: ordered dithering stays itself on
      // a page large enough for bands.
      {"ordered dithering, 40 rows", HalftoneMethod::kBayer, "4", 40, 1},
      {"no row", HalftoneMethod::kErrorDiffusion, "4", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageSetup setup = setupFor(c.method, kLargeWidth, kLargeHeight);
    setup.offsetY = 5;
    // The stream of the same rows started as usual: the first rowsSent.
    std::string expected;
    {
      ThreadCap cap("1");
      Job job;
      PageSetup asUsual = setup;
      asUsual.copies = c.copies;
      job.pages.startPage(asUsual);
      for (int i = 0; i < c.rowsSent; ++i)
        job.pages.addGreyRow(rows[static_cast<size_t>(i)].data());
      job.pages.finishPage();
      expected = job.printer.stream();
    }
    ThreadCap cap(c.threads);
    Job job;
    setup.copies = c.copies;
    job.pages.startHeldPage(setup);
    for (const Bytes& row : rows) job.pages.addGreyRow(row.data());
    EXPECT_EQ(job.printer.stream(), kReset) << "a held row was sent";
    job.pages.releaseHeldPage();
    for (int i = 0; i < c.rowsSent; ++i) job.pages.sendHeldRow();
    const PageEnd end = job.pages.finishPage();
    EXPECT_EQ(end.rowsAdded, c.rowsSent);
    EXPECT_EQ(end.copiesSent, c.copies);
    EXPECT_TRUE(job.printer.stream() == expected);
  }
}

}  // namespace
}  // namespace kantero
