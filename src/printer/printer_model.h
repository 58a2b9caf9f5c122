// SPDX-License-Identifier: Apache-2.0
// A printer model: what kantero knows of one kind of printer. The page
// code (page/) and every front end ask the model for the papers, the
// resolutions and the largest page, and have its encoder write the
// commands; nothing outside the model's own file knows a byte of its
// command language. The models live in printer/models/, one file each
// (models.h lists them).
#pragma once

#include <cstdint>
#include <span>

#include "printer/channel.h"

namespace kantero {

// The largest page any model prints, in dots: the buffers of a page are
// sized by these numbers, so that nothing is allocated per row.
constexpr int kMaxModelColumns = 2500;
constexpr int kMaxModelRows = 3800;
constexpr int kMaxModelRowBytes = (kMaxModelColumns + 7) / 8;

// A paper the model prints on. Its printable area, in dots, is what the
// command line's -p gives; the area is centred on the sheet.
struct Paper {
  const char* name;     // the CUPS driver's PageSize choice ("A4", "PostcardRotated")
  const char* text;     // as a dialog shows it ("JIS B5", "Postcard Long Edge")
  const char* pwgName;  // the PWG media name ("iso_a4_210x297mm"); nullptr for a custom size
  int16_t widthDots;    // the printable area
  int16_t heightDots;
  // The sheet in points (1/72 inch), as PPD files give the standard sizes;
  // 0 x 0 for a custom paper, whose sheet is its printable area at any
  // resolution.
  int16_t sheetWidthPoints;
  int16_t sheetHeightPoints;
};

// Room for the commands of one row, which an encoder builds there.
struct RowBuffer {
  static constexpr int kBytes = 2 * kMaxModelRowBytes + 64;
  alignas(64) uint8_t bytes[kBytes];
};

// The model's command language. Each function sends its commands through
// the channel, every command one block; a failure of the channel passes
// through. An encoder holds no state: one serves every page and thread.
class PageEncoder {
 public:
  virtual ~PageEncoder() = default;
  // The first commands of a job, once the printer answered.
  virtual void startJob(PrinterChannel& channel) const = 0;
  // Moves the paper down `rows` blank dot rows (1..kMaxModelRows).
  virtual void verticalOffset(PrinterChannel& channel, int rows) const = 0;
  // One dot row, compressed: dots[0 .. (width+7)/8 - 1] (width
  // 0..maxColumns; a row 0 dots wide still moves the paper on), offsetX
  // dots in from the printable area's left edge when offsetX > 0.
  virtual void row(PrinterChannel& channel, const uint8_t* dots, int width, int offsetX,
                   RowBuffer& buffer) const = 0;
  // One dot row as it is, uncompressed, at the left edge.
  virtual void plainRow(PrinterChannel& channel, const uint8_t* dots, int width,
                        RowBuffer& buffer) const = 0;
  // Moves the paper on by one dot row that carries no dots.
  virtual void emptyRow(PrinterChannel& channel) const = 0;
  // Ejects the page, then lets the channel finish it.
  virtual void eject(PrinterChannel& channel) const = 0;
};

struct PrinterModel {
  const char* name;                  // "Kantero"
  std::span<const int> resolutions;  // dots per inch; the printer prints at any of them
  int maxColumns;                    // the widest row, 1..kMaxModelColumns
  int maxRows;                       // the longest page, 1..kMaxModelRows
  std::span<const Paper> papers;     // those of -p first, in its order; the first is the default
  const PageEncoder& encoder;
};

}  // namespace kantero
