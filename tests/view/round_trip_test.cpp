// SPDX-License-Identifier: Apache-2.0
// The viewer against kantero itself: rows packed by kantero's packRow come
// back byte for byte, and both test pages, printed by bin/kantero into a
// file, read back as the pages they are meant to be.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "printer/pack_bits.h"
#include "stream_bytes.h"
#include "stream_reader.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace kantero::view {
namespace {

using testing::data;
using testing::eject;
using testing::line;
using testing::packBitsMode;
using testing::reset;
using testing::StreamBytes;

// A row built from runs whose lengths cluster around the packet limits
// (1, 2, 3, 126..129, 254, 255), so that every way a run or a literal
// stretch is cut comes up.
std::vector<uint8_t> randomRow(std::mt19937& random, size_t count) {
  static const size_t kLengths[] = {1, 1, 1, 2, 2, 3, 4, 126, 127, 128, 129, 254, 255, 256};
  std::vector<uint8_t> row;
  while (row.size() < count) {
    size_t length = random() % 2 ? 1 + random() % 8 : kLengths[random() % std::size(kLengths)];
    length = std::min(length, count - row.size());
    bool noisy = random() % 3 == 0;  // a stretch of different bytes rather than one run
    uint8_t value = static_cast<uint8_t>(random());
    for (size_t i = 0; i < length; ++i)
      row.push_back(noisy ? static_cast<uint8_t>(random()) : value);
  }
  return row;
}

TEST(PackRowRoundTrip, EveryRowDecodesToItsBytes) {
  std::mt19937 random(4242);
  for (int stream = 0; stream < 40; ++stream) {
    // Many rows per stream, as kantero sends them: mode, data, line.
    std::vector<std::vector<uint8_t>> rows;
    StreamBytes bytes = reset();
    for (int r = 0; r < 100; ++r) {
      size_t count = r == 0 ? static_cast<size_t>(stream) : random() % (kMaxRowBytes + 1);
      rows.push_back(randomRow(random, count));
      uint8_t packed[kMaxRowBytes + 8];
      int n = packRow(rows.back().data(), static_cast<int>(count), packed);
      // The largest output packRow may write, which its buffers are sized by.
      ASSERT_LE(n, static_cast<int16_t>(count + 1 + count / 127));
      bytes += packBitsMode() + data(StreamBytes(packed, packed + n)) + line();
    }
    bytes += eject();
    testing::Collected got = testing::collect(bytes);
    ASSERT_FALSE(got.summary.error) << got.summary.error->message;
    ASSERT_EQ(got.pages.size(), 1u);
    const Page& page = got.pages[0];
    ASSERT_EQ(page.height(), static_cast<int32_t>(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r) {
      int32_t y = static_cast<int32_t>(r);
      std::vector<uint8_t> back(page.rowData(y), page.rowData(y) + page.row(y).length);
      ASSERT_EQ(back, rows[r]) << "stream " << stream << ", row " << r;
    }
  }
}

// Runs bin/kantero with the arguments and reads the stream it printed.
testing::Collected printTestPage(const std::vector<std::string>& arguments) {
  kantero::testing::TempFolder folder;
  std::string printer = folder.file("printer.prn");
  kantero::testing::RunOptions options;
  options.workingFolder = folder.path();
  options.environment["KANTERO_PRINTER"] = printer;
  kantero::testing::RunResult run =
      kantero::testing::runProgram(kantero::testing::binFolder() + "/kantero", arguments, options);
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_FALSE(run.timedOut);
  return testing::collect(folder.read("printer.prn"));
}

struct PaperSize {
  int32_t width;
  int32_t height;
};
constexpr PaperSize kPapers[7] = {{2400, 3100}, {2500, 2900}, {2500, 3800}, {2000, 2600},
                                  {2500, 800},  {1100, 1300}, {1600, 800}};

class GridPage : public ::testing::TestWithParam<int> {};

TEST_P(GridPage, HasLinesEvery100DotsOverThePaper) {
  int paper = GetParam();
  const PaperSize& size = kPapers[paper];
  testing::Collected got = printTestPage({"-t1", "-p" + std::to_string(paper)});
  ASSERT_FALSE(got.summary.error) << got.summary.error->message;
  ASSERT_EQ(got.pages.size(), 1u);
  const Page& page = got.pages[0];
  int32_t bytesWide = (size.width + 7) / 8;
  EXPECT_TRUE(page.ejected());
  EXPECT_EQ(page.width(), 8 * bytesWide);
  ASSERT_EQ(page.height(), size.height);
  const CommandCounts& c = got.summary.commands;
  EXPECT_EQ(c.reset, 1);
  EXPECT_EQ(c.plainData, size.height);
  EXPECT_EQ(c.line, size.height);
  EXPECT_EQ(c.pageEject, 1);
  EXPECT_EQ(c.packedData + c.compressionMode + c.horizontalOffset + c.verticalOffset, 0);

  // Black rows are all ink to the end of their last byte; tick rows have a
  // dot in every column 0, 100, 200, ... inside the width and nothing else.
  std::vector<uint8_t> tick(static_cast<size_t>(bytesWide), 0);
  for (int32_t x = 0; x < size.width; x += 100)
    tick[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  std::vector<uint8_t> black(static_cast<size_t>(bytesWide), 0xFF);
  std::vector<uint8_t> drawn(static_cast<size_t>(bytesWide));
  for (int32_t y = 0; y < page.height(); ++y) {
    page.drawRow(y, drawn.data(), bytesWide);
    ASSERT_EQ(drawn, y % 100 == 0 ? black : tick) << "row " << y;
  }
}

INSTANTIATE_TEST_SUITE_P(Papers, GridPage, ::testing::Range(0, 7));

class RampPage : public ::testing::TestWithParam<int> {};

TEST_P(RampPage, InkFallsFromColumn1To1601) {
  testing::Collected got = printTestPage({"-t2", "-d" + std::to_string(GetParam())});
  ASSERT_FALSE(got.summary.error) << got.summary.error->message;
  ASSERT_EQ(got.pages.size(), 1u);
  const Page& page = got.pages[0];
  // 96 rows of marks, then 480 ramp rows each followed by a blank row.
  ASSERT_EQ(page.height(), 96 + 2 * 480);
  EXPECT_EQ(page.width(), 1608);
  const CommandCounts& c = got.summary.commands;
  EXPECT_EQ(c.plainData, 96);
  EXPECT_EQ(c.packedData, 480);
  EXPECT_EQ(c.compressionMode, 480);
  EXPECT_EQ(c.line, 96 + 2 * 480);
  EXPECT_EQ(c.horizontalOffset + c.verticalOffset, 0);

  for (int32_t y = 0; y < 96; ++y) {
    for (int32_t x = 0; x < page.width(); ++x) {
      ASSERT_EQ(page.dot(x, y), x % 100 == 1) << "mark row " << y << ", column " << x;
    }
  }
  int64_t inked[16] = {};  // per band of 100 columns, 1 + 100k .. 100 + 100k
  for (int r = 0; r < 480; ++r) {
    int32_t y = 96 + 2 * r;
    ASSERT_EQ(page.row(y + 1).length, 0) << "the row after ramp row " << r << " is blank";
    EXPECT_FALSE(page.dot(0, y)) << "ramp row " << r;
    EXPECT_FALSE(page.dot(1601, y)) << "ramp row " << r;
    for (int32_t x = 1; x <= 25; ++x)
      EXPECT_TRUE(page.dot(x, y)) << "ramp row " << r << ", column " << x;
    for (int32_t x = 1602; x < 1608; ++x) EXPECT_FALSE(page.dot(x, y));
    for (int32_t x = 1; x <= 1600; ++x) inked[(x - 1) / 100] += page.dot(x, y);
  }
  // Each band holds about the ink its levels ask for: level L is (64 - L)/64
  // ink, with L = 65 (x - 1) / 1600 at column x.
  double previous = 2;
  for (int band = 0; band < 16; ++band) {
    double wanted = 0;
    for (int32_t x = 1 + 100 * band; x <= 100 + 100 * band; ++x) {
      wanted += (64 - 65 * (x - 1) / 1600) / 64.0;
    }
    wanted /= 100;
    double found = static_cast<double>(inked[band]) / (100 * 480);
    EXPECT_NEAR(found, wanted, 0.02) << "columns " << 1 + 100 * band << " to " << 100 + 100 * band;
    EXPECT_LT(found, previous) << "band " << band;
    previous = found;
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, RampPage, ::testing::Range(1, 5));

}  // namespace
}  // namespace kantero::view
