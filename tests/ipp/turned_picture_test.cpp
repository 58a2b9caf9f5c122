// SPDX-License-Identifier: Apache-2.0
// A picture turned for orientation-requested gives the page the rows of
// the turned picture: the same dots as a picture that was turned before it
// was read.
#include "ipp/turned_picture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "page/layout.h"
#include "printer/models/models.h"

namespace kantero {
namespace {

// A picture in memory whose pixels are levels already, read strictly
// forward as a file is: reading back is an error.
class LevelPicture final : public PictureRows {
 public:
  LevelPicture(int width, int height, std::vector<uint8_t> levels)
      : width_(width), height_(height), levels_(std::move(levels)) {}
  int width() const override { return width_; }
  int height() const override { return height_; }
  void useLevels(const uint8_t (&)[256]) override {}
  void advanceTo(int row) override {
    ASSERT_GE(row, current_) << "read backwards";
    current_ = row;
  }
  void sampleRow(const int16_t* columns, int count, uint8_t* levels) override {
    for (int i = 0; i < count; ++i) {
      levels[i] = levels_[static_cast<size_t>(current_) * width_ + columns[i]];
    }
  }
  void finish() override {}

 private:
  int width_, height_;
  std::vector<uint8_t> levels_;
  int current_ = 0;
};

// The rows the page loop reads from a picture for its layout.
std::vector<std::string> rowsOf(PictureRows& picture, const PageLayout& layout) {
  std::vector<std::string> rows;
  std::vector<uint8_t> levels(static_cast<size_t>(layout.width) + 64);
  for (int i = 0; i < layout.height; ++i) {
    picture.advanceTo(layout.rowMap[i]);
    picture.sampleRow(layout.columnMap, layout.width, levels.data());
    rows.emplace_back(levels.begin(), levels.begin() + layout.width);
  }
  return rows;
}

TEST(TurnedPicture, TurnsASmallPictureAsEachOrientationAsks) {
  // A B C
  // D E F
  const std::vector<uint8_t> pixels = {'A', 'B', 'C', 'D', 'E', 'F'};
  const struct {
    Turn turn;
    int width, height;
    const char* rows[3];
  } cases[] = {
      {Turn::kLandscape, 2, 3, {"CF", "BE", "AD"}},
      {Turn::kReverseLandscape, 2, 3, {"DA", "EB", "FC"}},
      {Turn::kReversePortrait, 3, 2, {"FED", "CBA", nullptr}},
  };
  for (const auto& c : cases) {
    LevelPicture source(3, 2, pixels);
    TurnedPicture turned(source, c.turn);
    ASSERT_EQ(turned.width(), c.width);
    ASSERT_EQ(turned.height(), c.height);
    auto layout = std::make_unique<PageLayout>();
    layOutDotForPixel(c.width, c.height, 0, 0, *layout);
    turned.prepare(*layout);
    const std::vector<std::string> rows = rowsOf(turned, *layout);
    for (int r = 0; r < c.height; ++r) EXPECT_EQ(rows[static_cast<size_t>(r)], c.rows[r]);
  }
}

// The same picture turned in memory beforehand, pixel by pixel.
std::vector<uint8_t> turnedBeforehand(const std::vector<uint8_t>& pixels, int w, int h, Turn turn) {
  std::vector<uint8_t> out(pixels.size());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint8_t p = pixels[static_cast<size_t>(y) * w + x];
      switch (turn) {
        case Turn::kLandscape: out[static_cast<size_t>(w - 1 - x) * h + y] = p; break;
        case Turn::kReverseLandscape: out[static_cast<size_t>(x) * h + (h - 1 - y)] = p; break;
        case Turn::kReversePortrait:
          out[static_cast<size_t>(h - 1 - y) * w + (w - 1 - x)] = p;
          break;
      }
    }
  }
  return out;
}

TEST(TurnedPicture, ALaidOutPageHasTheDotsOfThePictureTurnedBeforehand) {
  const PrinterModel& model = kanteroModel();
  const int w = 613, h = 397;
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>((i * 7919) % 65);
  for (Turn turn : {Turn::kLandscape, Turn::kReverseLandscape, Turn::kReversePortrait}) {
    for (int paper : {0, 5, 6}) {
      SCOPED_TRACE(paper);
      LevelPicture source(w, h, pixels);
      TurnedPicture turned(source, turn);
      const bool quarter = turn != Turn::kReversePortrait;
      LevelPicture reference(quarter ? h : w, quarter ? w : h,
                             turnedBeforehand(pixels, w, h, turn));
      LayoutRequest request;
      request.paper = paper;
      auto layout =
          std::make_unique<PageLayout>(layOutPage(request, turned.width(), turned.height(), model));
      turned.prepare(*layout);
      EXPECT_EQ(rowsOf(turned, *layout), rowsOf(reference, *layout));
    }
  }
}

}  // namespace
}  // namespace kantero
