// SPDX-License-Identifier: Apache-2.0
// A picture turned for orientation-requested: a quarter turn either way
// (landscape, reverse-landscape) or a half turn (reverse-portrait).
//
// A picture is read strictly forward, row by row, but a turned page needs
// the picture's columns as its rows. So a TurnedPicture reads its picture
// through once, before the page's first row, and keeps the levels of just
// the pixels the page's layout samples (at most the page's dots, one byte
// each); the page's rows are then served from them.
#pragma once

#include <cstdint>
#include <vector>

#include "page/layout.h"
#include "picture/picture_rows.h"

namespace kantero {

enum class Turn {
  kLandscape,         // a quarter turn counter-clockwise: the right edge on top
  kReverseLandscape,  // a quarter turn clockwise: the left edge on top
  kReversePortrait,   // a half turn
};

class TurnedPicture final : public PictureRows {
 public:
  // source must outlive this and must not be read by anything else.
  TurnedPicture(PictureRows& source, Turn turn) : source_(source), turn_(turn) {}

  int width() const override;
  int height() const override;
  // Passes the levels on to the picture.
  void useLevels(const uint8_t (&levelOfGrey)[256]) override { source_.useLevels(levelOfGrey); }

  // Reads the picture through and keeps the levels layout samples. layout
  // must be laid out for this turned picture's size, after useLevels; the
  // picture's failures pass through (Failure).
  void prepare(const PageLayout& layout);

  // row: one of the layout's source rows, as the page loop asks for them.
  void advanceTo(int row) override;
  // columns and count: the layout's column map and width.
  void sampleRow(const int16_t* columns, int count, uint8_t* levels) override;
  void finish() override { source_.finish(); }

 private:
  bool quarterTurn() const { return turn_ != Turn::kReversePortrait; }

  PictureRows& source_;
  Turn turn_;
  std::vector<int16_t> rows_;    // the layout's distinct source rows, in order
  int columns_ = 0;              // the layout's width
  std::vector<uint8_t> levels_;  // rows_.size() x columns_ levels
  size_t current_ = 0;           // the index in rows_ of the current row
};

}  // namespace kantero
