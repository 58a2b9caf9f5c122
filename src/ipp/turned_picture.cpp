// SPDX-License-Identifier: Apache-2.0
#include "ipp/turned_picture.h"

#include <algorithm>

namespace kantero {
namespace {

// The distinct values of map[0 .. count-1], which never decrease.
std::vector<int16_t> distinctValues(const int16_t* map, int count) {
  std::vector<int16_t> values;
  for (int i = 0; i < count; ++i) {
    if (values.empty() || values.back() != map[i]) values.push_back(map[i]);
  }
  return values;
}

}  // namespace

int TurnedPicture::width() const { return quarterTurn() ? source_.height() : source_.width(); }

int TurnedPicture::height() const { return quarterTurn() ? source_.width() : source_.height(); }

// A pixel (row r, column c) of the turned picture is the picture's pixel
//   landscape:          x = w - 1 - r, y = c
//   reverse landscape:  x = r,         y = h - 1 - c
//   reverse portrait:   x = w - 1 - c, y = h - 1 - r
// (w x h the picture's size). So one of the page's two indexes (its kept
// row k, its column j) picks the picture's row and the other its column:
// the rows are read in order, each sampled at the columns the page needs.
void TurnedPicture::prepare(const PageLayout& layout) {
  const int w = source_.width();
  const int h = source_.height();
  rows_ = distinctValues(layout.rowMap, layout.height);
  columns_ = layout.width;
  levels_.assign(rows_.size() * static_cast<size_t>(columns_), 64);
  current_ = 0;
  if (rows_.empty() || columns_ == 0) return;

  // For each kept row k and column j: the picture's x is xOf(a) and y is
  // yOf(b), where (a, b) is (k, j) for a quarter turn and (j, k) for a
  // half turn.
  const int rowCount = static_cast<int>(rows_.size());
  const int aCount = quarterTurn() ? rowCount : columns_;
  const int bCount = quarterTurn() ? columns_ : rowCount;
  auto xOf = [&](int a) -> int {
    switch (turn_) {
      case Turn::kLandscape: return w - 1 - rows_[a];
      case Turn::kReverseLandscape: return rows_[a];
      case Turn::kReversePortrait: return w - 1 - layout.columnMap[a];
    }
    return 0;
  };
  auto yOf = [&](int b) -> int {
    switch (turn_) {
      case Turn::kLandscape: return layout.columnMap[b];
      case Turn::kReverseLandscape: return h - 1 - layout.columnMap[b];
      case Turn::kReversePortrait: return h - 1 - rows_[b];
    }
    return 0;
  };
  auto cell = [&](int a, int b) -> uint8_t& {
    const int k = quarterTurn() ? a : b;
    const int j = quarterTurn() ? b : a;
    return levels_[static_cast<size_t>(k) * columns_ + j];
  };

  // The picture's columns the page samples, ascending and once each, and
  // where each x lies among them.
  std::vector<int16_t> xs;
  for (int a = 0; a < aCount; ++a) xs.push_back(static_cast<int16_t>(xOf(a)));
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  std::vector<int> positionOfA(static_cast<size_t>(aCount));
  for (int a = 0; a < aCount; ++a) {
    positionOfA[a] = static_cast<int>(
        std::lower_bound(xs.begin(), xs.end(), static_cast<int16_t>(xOf(a))) - xs.begin());
  }

  // The page's b in the order of the picture's rows they need.
  std::vector<int> bInRowOrder(static_cast<size_t>(bCount));
  for (int b = 0; b < bCount; ++b) bInRowOrder[b] = b;
  std::stable_sort(bInRowOrder.begin(), bInRowOrder.end(),
                   [&](int left, int right) { return yOf(left) < yOf(right); });

  std::vector<uint8_t> sampled(xs.size() + 64);
  int sampledRow = -1;
  for (int b : bInRowOrder) {
    const int y = yOf(b);
    if (y != sampledRow) {
      source_.advanceTo(y);
      source_.sampleRow(xs.data(), static_cast<int>(xs.size()), sampled.data());
      sampledRow = y;
    }
    for (int a = 0; a < aCount; ++a) cell(a, b) = sampled[positionOfA[a]];
  }
}

void TurnedPicture::advanceTo(int row) {
  while (current_ + 1 < rows_.size() && rows_[current_] < row) ++current_;
}

void TurnedPicture::sampleRow(const int16_t* columns, int count, uint8_t* levels) {
  (void)columns;
  const int copied = std::min(count, columns_);
  std::copy_n(levels_.begin() + static_cast<ptrdiff_t>(current_) * columns_, copied, levels);
}

}  // namespace kantero
