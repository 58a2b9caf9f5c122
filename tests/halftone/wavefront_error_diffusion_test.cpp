// SPDX-License-Identifier: Apache-2.0
// Error diffusion on several threads against the one-thread halftoner: the
// same dots for every width, height, picture, band size and thread count,
// with the caller taking part in each band or going on in the meantime.
#include "halftone/wavefront_error_diffusion.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "halftone/error_diffusion.h"
#include "halftone/halftoner.h"

namespace kantero {
namespace {

// A page of levels, every row with the margin the halftoners may read.
struct Page {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> levels;  // rows of kRowStride bytes

  static constexpr size_t kRowStride = kMaxHalftoneWidth + kLevelRowMargin;
  const uint8_t* row(int y) const { return levels.data() + static_cast<size_t>(y) * kRowStride; }
};

using Picture = uint8_t (*)(int x, int y, std::mt19937& random);

Page makePage(int width, int height, Picture picture, unsigned seed) {
  Page page;
  page.width = width;
  page.height = height;
  page.levels.assign(Page::kRowStride * static_cast<size_t>(height), 0);
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      page.levels[static_cast<size_t>(y) * Page::kRowStride + static_cast<size_t>(x)] =
          picture(x, y, random);
    }
  }
  return page;
}

size_t rowBytes(int width) { return static_cast<size_t>((width + 7) / 8); }

// The dots of the one-thread halftoner, row after row.
std::vector<uint8_t> dotsOfOneThread(const Page& page) {
  ErrorDiffusion halftoner;
  const size_t bytes = rowBytes(page.width);
  std::vector<uint8_t> dots(bytes * static_cast<size_t>(page.height));
  for (int y = 0; y < page.height; ++y) {
    halftoner.halftoneRow(y, page.row(y), page.width, dots.data() + bytes * static_cast<size_t>(y));
  }
  return dots;
}

// Halftones rows first .. first + count - 1 of the page into their rows of
// dots as one band.
void halftoneBand(WavefrontErrorDiffusion& halftoner, const Page& page, int first, int count,
                  std::vector<uint8_t>& dots) {
  const size_t bytes = rowBytes(page.width);
  std::vector<const uint8_t*> levelRows;
  std::vector<uint8_t*> dotRows;
  for (int i = 0; i < count; ++i) {
    levelRows.push_back(page.row(first + i));
    dotRows.push_back(dots.data() + bytes * static_cast<size_t>(first + i));
  }
  halftoner.halftoneBand(first, count, levelRows.data(), page.width, dotRows.data());
}

// Dots of a whole page, every byte 0xA5 before it is halftoned, so that one
// the halftoner forgets to write shows.
std::vector<uint8_t> unwrittenDots(const Page& page) {
  return std::vector<uint8_t>(rowBytes(page.width) * static_cast<size_t>(page.height), 0xA5);
}

// The dots of the wavefront halftoner, bands of bandRows rows at a time.
std::vector<uint8_t> dotsOfWavefront(const Page& page, int threads, int bandRows,
                                     WavefrontErrorDiffusion::Caller caller) {
  WavefrontErrorDiffusion halftoner(threads, caller);
  std::vector<uint8_t> dots = unwrittenDots(page);
  for (int first = 0; first < page.height; first += bandRows) {
    halftoneBand(halftoner, page, first, std::min(bandRows, page.height - first), dots);
  }
  return dots;
}

// The dots of the halftoner in the background, as a page printer uses it:
// while one band is halftoned the caller copies the next band's levels into
// the other of two buffers, then waits for the band and hands the next one
// over.
std::vector<uint8_t> dotsInTheBackground(const Page& page, int threads, int bandRows) {
  WavefrontErrorDiffusion halftoner(threads, WavefrontErrorDiffusion::Caller::kGoesOn);
  std::vector<uint8_t> dots = unwrittenDots(page);
  const size_t bytes = rowBytes(page.width);
  std::vector<uint8_t> buffers[2];
  std::vector<const uint8_t*> levelRows[2];
  std::vector<uint8_t*> dotRows[2];
  int which = 0;
  for (int first = 0; first < page.height; first += bandRows, which = 1 - which) {
    const int count = std::min(bandRows, page.height - first);
    buffers[which].assign(Page::kRowStride * static_cast<size_t>(count), 0);
    levelRows[which].clear();
    dotRows[which].clear();
    for (int i = 0; i < count; ++i) {
      uint8_t* row = buffers[which].data() + Page::kRowStride * static_cast<size_t>(i);
      std::memcpy(row, page.row(first + i), static_cast<size_t>(page.width));
      levelRows[which].push_back(row);
      dotRows[which].push_back(dots.data() + bytes * static_cast<size_t>(first + i));
    }
    halftoner.waitForBand();
    halftoner.startBand(first, count, levelRows[which].data(), page.width, dotRows[which].data());
  }
  halftoner.waitForBand();
  return dots;
}

// The first row whose dots differ, or -1.
int firstDifferentRow(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int width) {
  const size_t bytes = rowBytes(width);
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return static_cast<int>(i / bytes);
  }
  return -1;
}

struct NamedPicture {
  const char* name;
  Picture picture;
};

const NamedPicture kPictures[] = {
    {"noise", [](int, int, std::mt19937& r) { return static_cast<uint8_t>(r() % 65); }},
    // Near the middle the carried errors change sign often, where
    // truncating toward zero and rounding down differ.
    {"near half",
     [](int, int, std::mt19937& r) {
       return static_cast<uint8_t>(28 + static_cast<int>(r() % 9));
     }},
    {"gradient",
     [](int x, int y, std::mt19937&) { return static_cast<uint8_t>((x + 2 * y) % 65); }},
    {"flat dark", [](int, int, std::mt19937&) { return uint8_t{5}; }},
    {"flat light", [](int, int, std::mt19937&) { return uint8_t{61}; }},
    // Full ink and none, in stripes: the largest errors either way.
    {"stripes of 0 and 64",
     [](int x, int y, std::mt19937&) { return static_cast<uint8_t>(((x / 3 + y) % 2) * 64); }},
};

TEST(WavefrontErrorDiffusion, GivesTheOneThreadDotsForEveryShapeAndThreadCount) {
  struct Shape {
    int width, height;
  };
  // Widths around the piece and byte sizes, the widest page and one dot.
  const Shape shapes[] = {{1, 9},    {7, 5},   {8, 17},    {9, 4},
                          {63, 30},  {64, 33}, {65, 31},   {127, 12},
                          {129, 40}, {300, 3}, {2400, 61}, {kMaxHalftoneWidth, 23}};
  const int threadCounts[] = {1, 2, 3, 4, 7, 16};
  const int bandSizes[] = {1, 5, 64};
  for (const NamedPicture& picture : kPictures) {
    for (const Shape& shape : shapes) {
      const Page page = makePage(shape.width, shape.height, picture.picture, 7u);
      const std::vector<uint8_t> expected = dotsOfOneThread(page);
      for (int threads : threadCounts) {
        for (int band : bandSizes) {
          SCOPED_TRACE(std::string(picture.name) + ", " + std::to_string(shape.width) + " x " +
                       std::to_string(shape.height) + ", " + std::to_string(threads) +
                       " threads, bands of " + std::to_string(band));
          ASSERT_EQ(firstDifferentRow(dotsOfWavefront(page, threads, band,
                                                      WavefrontErrorDiffusion::Caller::kTakesPart),
                                      expected, shape.width),
                    -1);
          ASSERT_EQ(firstDifferentRow(dotsOfWavefront(page, threads, band,
                                                      WavefrontErrorDiffusion::Caller::kGoesOn),
                                      expected, shape.width),
                    -1)
              << "in the background";
          ASSERT_EQ(
              firstDifferentRow(dotsInTheBackground(page, threads, band), expected, shape.width),
              -1)
              << "in the background, the next band filled meanwhile";
        }
      }
    }
  }
}

// A page of A4 size on as many threads as rows are in flight at most, in
// bands of different sizes, and one row at a time mixed in: the state
// carries over between the calls.
TEST(WavefrontErrorDiffusion, CarriesTheErrorsAcrossBandsAndSingleRows) {
  const Page page = makePage(2400, 3100, kPictures[0].picture, 11u);
  const std::vector<uint8_t> expected = dotsOfOneThread(page);
  for (int threads : {2, 5, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    WavefrontErrorDiffusion halftoner(threads);
    std::vector<uint8_t> dots = unwrittenDots(page);
    int y = 0;
    for (int call = 0; y < page.height; ++call) {
      if (call % 4 == 3) {
        halftoner.halftoneRow(y, page.row(y), page.width,
                              dots.data() + rowBytes(page.width) * static_cast<size_t>(y));
        ++y;
        continue;
      }
      const int count = std::min(1 + (call * 37) % 97, page.height - y);
      halftoneBand(halftoner, page, y, count, dots);
      y += count;
    }
    EXPECT_EQ(firstDifferentRow(dots, expected, page.width), -1);
  }
}

TEST(WavefrontErrorDiffusion, TakesThreadCountsOutsideItsRangeAsTheNearestBound) {
  EXPECT_EQ(WavefrontErrorDiffusion(0).threads(), 1);
  EXPECT_EQ(WavefrontErrorDiffusion(-3).threads(), 1);
  EXPECT_EQ(WavefrontErrorDiffusion(1000).threads(), WavefrontErrorDiffusion::kMaxThreads);
  // An empty band does nothing, on any number of threads, and waiting when
  // no band was handed over returns at once.
  WavefrontErrorDiffusion halftoner(3);
  halftoner.halftoneBand(0, 0, nullptr, 10, nullptr);
  WavefrontErrorDiffusion background(3, WavefrontErrorDiffusion::Caller::kGoesOn);
  background.waitForBand();
  background.startBand(0, 0, nullptr, 10, nullptr);
  background.waitForBand();
}

}  // namespace
}  // namespace kantero
