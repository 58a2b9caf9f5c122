// SPDX-License-Identifier: Apache-2.0
#include "halftone/photo_halftoner.h"

#include <algorithm>
#include <cstring>

namespace kantero {
namespace {

constexpr uint32_t kSeed = 0x2545F491u;

// The carried value of a dot is kept within these bounds: darkness the
// paper cannot give (lighter than white beside a dot's gain, darker than
// full ink) is not carried on across the page.
constexpr int kLeastCarried = -kPhotoOne / 2;
constexpr int kMostCarried = kPhotoOne * 3 / 2;

// A local piece of the page around the dot p being decided, along the scan:
// rows 0..3 are y-2, y-1, y (p's row) and y+1; columns 0..4 are x-2..x+2,
// counted in the scan's direction (p is row 2, column 2). Undecided dots
// are 0.
struct Piece {
  uint8_t dot[4][5] = {};

  // The neighbourhood pattern (dot_model.h) of the cell at row r, column
  // c (1..3 each). The pattern of the mirror image covers the same.
  unsigned pattern(int r, int c) const {
    unsigned bits = 0;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) bits |= unsigned{dot[r + dy][c + dx]} << (3 * dy + dx + 4);
    }
    return bits;
  }
};

// The neighbourhood index: bit 0 is the dot one behind p in its row, bit 1
// the one two behind; bits 2..6 are row y-1 and bits 7..11 row y-2, each
// from x+2 (lowest bit) back to x-2.
Piece pieceOfIndex(unsigned index) {
  Piece piece;
  piece.dot[2][1] = index & 1;
  piece.dot[2][0] = (index >> 1) & 1;
  for (int k = 0; k < 5; ++k) {
    piece.dot[1][4 - k] = (index >> (2 + k)) & 1;
    piece.dot[0][4 - k] = (index >> (7 + k)) & 1;
  }
  return piece;
}

// The decided neighbours of p whose cells its disc reaches: behind above,
// above, ahead above and behind, the bits of an `outside` mask in this
// order.
constexpr int kDecided[4][2] = {{1, 1}, {1, 2}, {1, 3}, {2, 1}};
constexpr unsigned kBehindAbove = 1, kAbove = 2, kAheadAbove = 4, kBehind = 8;

}  // namespace

int weightRowOfShare(int inkShare) { return 255 - (inkShare * 255 + kPhotoOne / 2) / kPhotoOne; }

PhotoLevel planLevel(const WeightTable& weights, int toneGrey64, int inkShare) {
  const PhotoWeights& row = weights[static_cast<size_t>(weightRowOfShare(inkShare))];
  PhotoLevel level;
  constexpr int kWhite64 = 255 * 64;
  level.wanted = static_cast<int16_t>(
      ((kWhite64 - toneGrey64) * static_cast<int64_t>(kPhotoOne) + kWhite64 / 2) / kWhite64);
  level.ahead = row.ahead;
  level.behindBelow = row.behindBelow;
  level.noise = row.noise;
  level.inkShare = static_cast<uint16_t>(inkShare);
  level.solid = level.wanted == kPhotoOne;
  return level;
}

PhotoHalftoner::Outcomes PhotoHalftoner::outcomesOf(const DotCoverage& coverage, unsigned index,
                                                    unsigned outside) {
  Piece piece = pieceOfIndex(index);
  const int white = coverage.ofPattern[piece.pattern(2, 2)];
  int gained = 0;
  for (int q = 0; q < 4; ++q) {
    if ((outside & (1u << q)) == 0)
      gained -= coverage.ofPattern[piece.pattern(kDecided[q][0], kDecided[q][1])];
  }
  piece.dot[2][2] = 1;
  const int ink = coverage.ofPattern[piece.pattern(2, 2)];
  for (int q = 0; q < 4; ++q) {
    if ((outside & (1u << q)) == 0)
      gained += coverage.ofPattern[piece.pattern(kDecided[q][0], kDecided[q][1])];
  }
  constexpr int kShift = 15 - 12;  // kFullCoverage to kPhotoOne
  static_assert(kFullCoverage == kPhotoOne << kShift);
  Outcomes outcomes;
  outcomes.white = static_cast<int16_t>((white + (1 << (kShift - 1))) >> kShift);
  outcomes.ink = static_cast<int16_t>((ink + gained + (1 << (kShift - 1))) >> kShift);
  return outcomes;
}

PhotoHalftoner::PhotoHalftoner(const PhotoPlan& plan) : coverage_(plan.coverage), random_(kSeed) {
  std::memcpy(levels_, plan.ofLevel, sizeof levels_);
  // What p's disc alone puts on each decided neighbour: the neighbour at
  // row offset dy, column offset dx sees p at -dy, -dx.
  for (unsigned outside = 0; outside < 16; ++outside) {
    int gain = 0;
    for (int q = 0; q < 4; ++q) {
      if ((outside & (1u << q)) == 0) continue;
      const int dy = kDecided[q][0] - 2, dx = kDecided[q][1] - 2;
      gain += coverage_.ofPattern[1u << (3 * -dy + -dx + 4)];
    }
    outsideGain_[outside] = (gain + (kFullCoverage / kPhotoOne) / 2) / (kFullCoverage / kPhotoOne);
  }
  for (unsigned index = 0; index < 4096; ++index)
    outcomes_[index] = outcomesOf(coverage_, index, 0);
}

// Only the entries of the page's width and the margins are ever written, so
// only they are cleared.
void PhotoHalftoner::halftoneRow(int row, const uint8_t* levels, int width, uint8_t* dots) {
  const size_t used = static_cast<size_t>(width + 2 * kMargin);
  std::memset(dotRows_[row % 3], 0, used);
  if (row & 1) {
    scanRow<-1>(row, levels, width);
  } else {
    scanRow<1>(row, levels, width);
  }
  // Eight dots, one byte each (0 or 1, the first in the lowest byte), to
  // one byte of the printer row, the first dot in the top bit; the dots
  // behind the width are 0.
  const uint8_t* here = dotRows_[row % 3] + kMargin;
  for (int i = 0; i < (width + 7) / 8; ++i) {
    uint64_t eight;
    std::memcpy(&eight, here + 8 * i, sizeof eight);
    dots[i] = static_cast<uint8_t>((eight * 0x8040201008040201ull) >> 56);
  }
  if ((width & 7) != 0) dots[width / 8] &= static_cast<uint8_t>(0xFF00 >> (width & 7));
  std::memset(errorRows_[row & 1], 0, used * sizeof errorRows_[0][0]);
}

// The windows of rows y-2 and y-1 move one dot along the scan per step,
// taking in the dot two ahead; `behind` takes in each decision.
template <int kStep>
void PhotoHalftoner::scanRow(int row, const uint8_t* __restrict levels, int width) {
  uint8_t* here = dotRows_[row % 3] + kMargin;
  const uint8_t* above = dotRows_[(row + 2) % 3] + kMargin;
  const uint8_t* above2 = dotRows_[(row + 1) % 3] + kMargin;
  const int32_t* error = errorRows_[row & 1] + kMargin;
  int32_t* nextError = errorRows_[(row + 1) & 1] + kMargin;

  int x = kStep > 0 ? 0 : width - 1;
  unsigned window2 = (unsigned{above2[x]} << 1) | above2[x + kStep];
  unsigned window1 = (unsigned{above[x]} << 1) | above[x + kStep];
  unsigned behind = 0;
  int carry = error[x];
  uint32_t random = random_;
  // The first and last dot of a row and every dot of the first row have
  // neighbours outside the page: what their discs would put there is no
  // part of any picture, so their outcomes leave those cells out. Inside
  // the page a dot pays for what it puts on the white cells decided before
  // it, and on average about as much falls on the white cells around it
  // from the dots decided after it. At the edges the cells decided before
  // are missing but those decided after are not, so an inked dot pays for
  // each missing cell what its disc would put there times how often the
  // neighbour of an inked dot is white at its level, taken as 1 - s^2 for
  // an ink share s: nothing in solid black, everything on white paper.
  const unsigned everyOutside = row == 0 ? kBehindAbove | kAbove | kAheadAbove : 0;
  for (int n = 0; n < width; ++n, x += kStep) {
    window2 = ((window2 << 1) | above2[x + 2 * kStep]) & 31;
    window1 = ((window1 << 1) | above[x + 2 * kStep]) & 31;
    const unsigned index = (window2 << 7) | (window1 << 2) | behind;
    const PhotoLevel& level = levels_[levels[x]];
    unsigned outside = everyOutside;
    if (n == 0) outside |= kBehind | kBehindAbove;
    if (n == width - 1) outside |= kAheadAbove;
    Outcomes outcome = outcomes_[index];
    if (outside != 0) {
      outcome = outcomesOf(coverage_, index, outside);
      const int64_t white2 =
          int64_t{kPhotoOne} * kPhotoOne - int64_t{level.inkShare} * level.inkShare;
      outcome.ink = static_cast<int16_t>(outcome.ink + outsideGain_[outside] * white2 /
                                                           (int64_t{kPhotoOne} * kPhotoOne));
    }
    random ^= random << 13;
    random ^= random >> 17;
    random ^= random << 5;
    const int raise = static_cast<int>(((random >> 25) * level.noise) >> 8);
    const int wanted = std::clamp(level.wanted + carry, kLeastCarried, kMostCarried);
    unsigned ink = 2 * (wanted + raise) > outcome.white + outcome.ink ? 1u : 0u;
    int error0 = wanted - (ink ? outcome.ink : outcome.white);
    if (level.solid) {
      ink = level.wanted != 0 ? 1u : 0u;
      error0 = 0;
    }
    const int toAhead = (error0 * level.ahead) >> 10;
    const int toBehindBelow = (error0 * level.behindBelow) >> 10;
    nextError[x - kStep] += toBehindBelow;
    nextError[x] += error0 - toAhead - toBehindBelow;
    carry = error[x + kStep] + toAhead;
    here[x] = static_cast<uint8_t>(ink);
    behind = ((behind << 1) | ink) & 3;
  }
  random_ = random;
}

}  // namespace kantero
