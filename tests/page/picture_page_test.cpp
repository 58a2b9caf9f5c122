// SPDX-License-Identifier: Apache-2.0
// The pull loop over a picture: which source rows it reads and samples,
// what progress it reports, that a stop ends it between rows, and that the
// rows it hands on print as the reference halftoner's dots of the sampled
// levels, each halftoned as its row of the page, at the layout's offsets,
// with the page reported finished before its eject; that a picture failing
// mid-page has the rows before it printed, also when the page goes in bands;
// and that a held page, read whole and sent afterwards, asks, reports, sends
// and fails as the loop does.
#include "page/picture_page.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/failure.h"
#include "gtest/gtest.h"
#include "halftone/density.h"
#include "printer/models/models.h"
#include "support/bytes.h"
#include "support/memory_destination.h"
#include "support/printer_commands.h"
#include "support/reference_halftone.h"

namespace kantero {
namespace {

using testing::Bytes;

// A picture in memory whose pixels are levels already; it logs what the
// loop asks of it.
class LevelPicture final : public PictureRows {
 public:
  LevelPicture(int width, std::vector<Bytes> rows) : width_(width), rows_(std::move(rows)) {}
  int width() const override { return width_; }
  int height() const override { return static_cast<int>(rows_.size()); }
  void useLevels(const uint8_t (&)[256]) override {}
  void advanceTo(int row) override {
    calls.push_back("advance " + std::to_string(row));
    if (row == failsAt) throw Failure(MessageId::kTempEnded, kExitEndedEarly, "cut");
    current_ = row;
  }
  void sampleRow(const int16_t* columns, int count, uint8_t* levels) override {
    calls.push_back("sample");
    for (int i = 0; i < count; ++i) levels[i] = rows_[current_][columns[i]];
  }
  void finish() override {}

  std::vector<std::string> calls;
  int failsAt = -1;  // the source row the file ends before

 private:
  int width_;
  std::vector<Bytes> rows_;
  int current_ = -1;
};

class ProgressEvents final : public PageEvents {
 public:
  void progress(int done, int total) override {
    lines.push_back(std::to_string(done) + "/" + std::to_string(total));
  }
  bool stopRequested() override { return ++asked_ > stopAfterAsking; }
  int stopAfterAsking = 1 << 30;
  std::vector<std::string> lines;

 private:
  int asked_ = 0;
};

struct Printed {
  RowsRead read;
  std::vector<std::string> calls, progress;
  std::string stream;
};

// Prints a 3 x 3 picture of levels 5 dots wide and 5 rows tall with Knuth's
// matrix.
Printed printSmallPicture(int stopAfterAsking) {
  const std::vector<Bytes> rows = {{0, 40, 64}, {10, 20, 30}, {64, 63, 0}};
  LevelPicture picture(3, rows);
  LayoutRequest request;
  request.printWidth = 5;
  request.printHeight = 5;
  const PageLayout layout = layOutPage(request, 3, 3, kanteroModel());
  MemoryDestination printer;
  ProgressEvents events;
  events.stopAfterAsking = stopAfterAsking;
  PrinterChannel channel(printer, events, 0);
  PagePrinter pages(kanteroModel(), channel, events);
  pages.startJob();
  PageSetup setup;
  setup.placeAs(layout);
  pages.startPage(setup);
  Printed printed;
  printed.read = addPictureRows(picture, layout, pages);
  pages.finishPage(printed.read.stopped);
  printed.calls = picture.calls;
  printed.progress = events.lines;
  printed.stream = printer.stream();
  return printed;
}

TEST(AddPictureRows, ReadsEachSourceRowOnceReportsProgressAndPrintsTheSampledLevels) {
  const Printed printed = printSmallPicture(1 << 30);
  EXPECT_EQ(printed.read.rows, 5);
  EXPECT_FALSE(printed.read.stopped);
  // Output rows 0..4 sample source rows 3i div 5: 0, 0, 1, 1, 2.
  EXPECT_EQ(printed.calls, (std::vector<std::string>{"advance 0", "sample", "advance 1", "sample",
                                                     "advance 2", "sample"}));
  EXPECT_EQ(printed.progress, (std::vector<std::string>{"1/3", "1/3", "2/3", "2/3", "3/3"}));
  // Output columns 0..4 sample source columns 3x div 5: 0, 0, 1, 1, 2.
  const std::vector<Bytes> levels = {{0, 0, 40, 40, 64},
                                     {0, 0, 40, 40, 64},
                                     {10, 10, 20, 20, 30},
                                     {10, 10, 20, 20, 30},
                                     {64, 64, 63, 63, 0}};
  testing::ReferenceHalftoner reference(1, testing::kKnuth);
  std::string expected = testing::kReset;
  for (const Bytes& row : levels) expected += testing::rasterLine(0, reference.next(row));
  EXPECT_EQ(printed.stream, expected + testing::kEject);
}

// Logs the progress, and the page's end with the number of blocks the
// printer had by then.
class EndWatchingEvents final : public PageEvents {
 public:
  explicit EndWatchingEvents(const MemoryDestination& printer) : printer_(printer) {}
  void progress(int done, int total) override {
    lines.push_back(std::to_string(done) + "/" + std::to_string(total));
  }
  void pageFinished() override {
    lines.push_back("finished after block " + std::to_string(printer_.blocks.size()));
  }
  std::vector<std::string> lines;

 private:
  const MemoryDestination& printer_;
};

TEST(AddPictureRows, PrintsEachRowAtItsPageRowAndTheLayoutsOffsetsThenReportsTheEndBeforeTheEject) {
  // 3 x 2 levels printed 8 x 5 (rows 0, 0, 0, 1, 1; columns 0, 0, 0, 1, 1,
  // 1, 2, 2), 3 dots in and 2 rows down.
  const std::vector<Bytes> source = {{10, 33, 60}, {40, 20, 5}};
  LevelPicture picture(3, source);
  LayoutRequest request;
  request.printWidth = 8;
  request.offsetX = 3;
  request.offsetY = 2;
  const PageLayout layout = layOutPage(request, 3, 2, kanteroModel());
  ASSERT_EQ(layout.width, 8);
  ASSERT_EQ(layout.height, 5);

  MemoryDestination printer;
  EndWatchingEvents events(printer);
  PrinterChannel channel(printer, events, 0);
  PagePrinter pages(kanteroModel(), channel, events);
  pages.startJob();
  PageSetup setup;
  setup.method = HalftoneMethod::kKnuth;
  setup.placeAs(layout);
  pages.startPage(setup);
  EXPECT_EQ(addPictureRows(picture, layout, pages).rows, 5);
  pages.finishPage();

  // Each output row is halftoned as row i of the page, so that the matrix
  // moves on where a source row repeats.
  const int sourceOf[5] = {0, 0, 0, 1, 1};
  const int columnOf[8] = {0, 0, 0, 1, 1, 1, 2, 2};
  testing::ReferenceHalftoner reference(1, testing::kKnuth);
  std::string expected = testing::kReset + testing::verticalOffset(2);
  std::vector<std::string> lines;
  for (int i = 0; i < 5; ++i) {
    Bytes levels;
    for (int x : columnOf) levels.push_back(source[static_cast<size_t>(sourceOf[i])][x]);
    expected += testing::rasterLine(3, reference.next(levels));
    lines.push_back(std::to_string(sourceOf[i] + 1) + "/2");
  }
  EXPECT_EQ(printer.stream(), expected + testing::kEject);
  EXPECT_EQ(picture.calls,
            (std::vector<std::string>{"advance 0", "sample", "advance 1", "sample"}));
  // Every row is out when the end is reported; only the eject follows.
  lines.push_back("finished after block " + std::to_string(printer.blocks.size() - 1));
  EXPECT_EQ(events.lines, lines);
}

TEST(AddPictureRows, StopEndsTheLoopBetweenRows) {
  const Printed printed = printSmallPicture(2);
  EXPECT_TRUE(printed.read.stopped);
  EXPECT_EQ(printed.read.rows, 2);
  EXPECT_EQ(printed.progress.size(), 2u);
}

// Everything the page code tells the front end and asks of it, in order,
// each with the blocks the printer had by then.
class LoggingEvents final : public PageEvents {
 public:
  explicit LoggingEvents(const MemoryDestination& printer) : printer_(printer) {}
  void progress(int done, int total) override {
    log.push_back(std::to_string(done) + "/" + std::to_string(total) + " after " + blocks());
  }
  bool stopRequested() override {
    log.push_back("stop? after " + blocks());
    return ++asked_ > stopAfterAsking;
  }
  void pageFinished() override { log.push_back("finished after " + blocks()); }
  int stopAfterAsking = 1 << 30;
  std::vector<std::string> log;

 private:
  std::string blocks() const { return std::to_string(printer_.blocks.size()); }
  const MemoryDestination& printer_;
  int asked_ = 0;
};

// How a picture page went: what the front end saw, what the printer got,
// and the failure that ended it.
struct PageRun {
  std::vector<std::string> log;
  std::string stream;
  RowsRead rows;
  std::string failure;
};

// A grey ramp of levels, width x height.
std::vector<Bytes> levelRamp(int width, int height) {
  std::vector<Bytes> rows;
  for (int y = 0; y < height; ++y) {
    Bytes row;
    for (int x = 0; x < width; ++x) row.push_back(static_cast<uint8_t>((x + 3 * y) % 65));
    rows.push_back(row);
  }
  return rows;
}

struct PageCase {
  const char* what;
  HalftoneMethod method;
  int sourceWidth, sourceHeight, printWidth, printHeight;
  int stopAfterAsking;
  int failsAt;
};

// Prints the case's picture under KANTERO_THREADS=threads, through the loop
// or held and sent afterwards.
PageRun printPage(const PageCase& c, const char* threads, bool held) {
  setenv("KANTERO_THREADS", threads, 1);
  LevelPicture picture(c.sourceWidth, levelRamp(c.sourceWidth, c.sourceHeight));
  picture.failsAt = c.failsAt;
  LayoutRequest request;
  request.printWidth = c.printWidth;
  request.printHeight = c.printHeight;
  const auto layout = std::make_unique<PageLayout>(
      layOutPage(request, c.sourceWidth, c.sourceHeight, kanteroModel()));
  MemoryDestination printer;
  LoggingEvents events(printer);
  events.stopAfterAsking = c.stopAfterAsking;
  PrinterChannel channel(printer, events, 0);
  PagePrinter pages(kanteroModel(), channel, events);
  unsetenv("KANTERO_THREADS");
  pages.startJob();
  PageSetup setup;
  setup.method = c.method;
  setup.placeAs(*layout);
  PageRun run;
  try {
    if (held) {
      pages.startHeldPage(setup);
      const HeldRows rows = holdPictureRows(picture, *layout, pages);
      EXPECT_TRUE(events.log.empty()) << "the held page asked or reported while it was read";
      EXPECT_EQ(printer.stream(), testing::kReset) << "the held page sent a row while it was read";
      run.rows = sendHeldPictureRows(rows, *layout, picture.height(), pages);
    } else {
      pages.startPage(setup);
      run.rows = addPictureRows(picture, *layout, pages);
    }
    pages.finishPage(run.rows.stopped);
  } catch (const Failure& failure) {
    run.failure = failure.reason();
  }
  run.log = events.log;
  run.stream = printer.stream();
  return run;
}

// The held page against the loop on one thread, as the front ends have
// always printed: the same questions and reports at the same blocks, the
// same stream, the same end, for a small page and one in bands, whole,
// stopped, or cut short by its picture.
TEST(HeldPictureRows, AskReportSendAndFailAsTheLoopDoes) {
  const PageCase cases[] = {
      {"small, whole", HalftoneMethod::kKnuth, 3, 3, 5, 5, 1 << 30, -1},
      {"small, stopped", HalftoneMethod::kKnuth, 3, 3, 5, 5, 2, -1},
      {"small, cut short", HalftoneMethod::kErrorDiffusion, 3, 3, 5, 5, 1 << 30, 2},
      {"in bands, whole", HalftoneMethod::kErrorDiffusion, 500, 300, 1200, 720, 1 << 30, -1},
      {"in bands, stopped", HalftoneMethod::kErrorDiffusion, 500, 300, 1200, 720, 400, -1},
      {"in bands, cut short", HalftoneMethod::kErrorDiffusion, 500, 300, 1200, 720, 1 << 30, 170},
      {"cut short at the first row", HalftoneMethod::kErrorDiffusion, 500, 300, 1200, 720, 1 << 30,
       0},
  };
  for (const PageCase& c : cases) {
    const PageRun loop = printPage(c, "1", false);
    for (const char* threads : {"1", "4"}) {
      SCOPED_TRACE(std::string(c.what) + ", held on KANTERO_THREADS=" + threads);
      const PageRun held = printPage(c, threads, true);
      EXPECT_EQ(held.log, loop.log);
      EXPECT_TRUE(held.stream == loop.stream);
      EXPECT_EQ(held.rows.rows, loop.rows.rows);
      EXPECT_EQ(held.rows.stopped, loop.rows.stopped);
      EXPECT_EQ(held.failure, loop.failure);
    }
  }
}

// A picture that fails mid-page in bands: the rows before it reach the
// printer before the failure passes on, as on one thread.
TEST(AddPictureRows, PictureThatFailsMidPageHasTheRowsBeforeItPrinted) {
  const PageCase c{
      "in bands, cut short", HalftoneMethod::kErrorDiffusion, 500, 300, 1200, 720, 1 << 30, 170};
  const PageRun oneThread = printPage(c, "1", false);
  ASSERT_EQ(oneThread.failure, "cut");
  const PageRun bands = printPage(c, "4", false);
  EXPECT_EQ(bands.failure, "cut");
  EXPECT_TRUE(bands.stream == oneThread.stream);
}

}  // namespace
}  // namespace kantero
