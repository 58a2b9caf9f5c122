// SPDX-License-Identifier: Apache-2.0
// What a picture gives the page: its size, and its rows as levels.
//
// A PictureRows is one open picture file. It knows its pixels and nothing
// of pages: the page tells it which grey value makes which level, moves it
// forward to the rows it needs, and has it sample a row at the columns the
// layout chose.
#pragma once

#include <cstdint>

namespace kantero {

class PictureRows {
 public:
  virtual ~PictureRows() = default;

  // The picture's size in pixels, each 1..32767.
  virtual int width() const = 0;
  virtual int height() const = 0;

  // Sets the level of every grey value (each 0..64, or 0..255 for the
  // photo halftone), before the first sampleRow.
  virtual void useLevels(const uint8_t (&levelOfGrey)[256]) = 0;

  // Reads forward until row `row` (0..height-1, never below an earlier one)
  // is the current row; the rows in between are read and passed over.
  // Throws Failure when the file ends before the row is complete or a read
  // fails (kExitEndedEarly).
  virtual void advanceTo(int row) = 0;

  // Writes the levels of the current row's pixels at columns[0 .. count-1]
  // (each 0..width-1) to levels[0 .. count-1]. The columns are the column
  // map of the picture's layout (layOutPage), so with count == width they
  // are 0, 1, 2, ...: a picture may then map its row straight through.
  virtual void sampleRow(const int16_t* columns, int count, uint8_t* levels) = 0;

  // Every row the page needs has been read: the file can be closed.
  virtual void finish() = 0;
};

}  // namespace kantero
