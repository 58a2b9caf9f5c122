// SPDX-License-Identifier: Apache-2.0
// Reads the printer byte stream that kantero sends and rebuilds its pages.
//
// readStream() takes its bytes from a ByteSource as they arrive and knows
// nothing of files or pictures, so that the preview, the tests and a fuzzer
// drive it the same way. It follows the commands one after the other
// (doc/printer-stream.md describes them), builds the current page row by row
// and hands every page to a PageSink as soon as a page eject ends it. It
// returns a StreamSummary: the counts of what it met and, for a stream it
// cannot follow, the byte offset and what it expected there.
//
// How the stream is read:
// - Every line command ends one dot row: the data bytes sent since the
//   previous line command, or a blank row when there were none. Several data
//   commands before one line command continue the same row.
// - The horizontal offset belongs to the row in which it is sent: the value
//   in force when the row ends places the row, and the line command, the page
//   eject and the reset put it back to 0. kantero repeats the offset in every
//   row that has one, so this per-row reading shows its pages as sent.
// - The data command carries plain dot bytes until the first compression-mode
//   command after a reset, and PackBits packets from then on.
// - The vertical offset adds that many blank rows where it stands.
// - A page eject ends the page; data sent since the last line command becomes
//   the page's last row first.
// - A page is as wide as its widest row, offset included (8 dots per data
//   byte; a row with no data bytes adds no width), and as tall as its rows.
//
// What it refuses, each with the offset of the command or packet at fault, as
// soon as the byte that shows the fault has arrived: a byte that does not
// start a known command, a parameter kantero never sends, a command or data
// block cut off by the end of the stream, row data of more than kMaxRowBytes
// bytes, a PackBits packet cut off by the end of its data block, a page
// wider, taller or later than its ReadLimits allow, a stream that ends inside
// a page, and a stream with no page at all. Reading stops at the first fault:
// nothing behind it is read.
//
// Memory follows the page being built, never the length of the input: a
// window of kReadChunk bytes (plus one PackBits packet) that the source is
// read into, the page's decoded rows (at most kMaxRowBytes bytes each) and a
// small record per row, for at most ReadLimits::pageRows rows. A data block
// is taken packet by packet as it arrives, so even the largest (65535 bytes)
// never has to be held whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "byte_source.h"

namespace kantero::view {

// The most data bytes one dot row takes: kantero's dot row of 3200 dots.
constexpr int32_t kMaxRowBytes = 400;
// The most dot rows one page takes; a stream that asks for more is refused.
constexpr int32_t kMaxPageRows = 65536;
// The widest page the stream can describe: the largest horizontal offset
// (65535) and a full row behind it.
constexpr int32_t kMaxPageWidth = 65535 + 8 * kMaxRowBytes;
// readStream() reads its source in pieces of about this many bytes (up to
// one PackBits packet more).
constexpr size_t kReadChunk = size_t{64} << 10;

// Bounds that a caller may set below what the stream can describe, so that a
// few bytes of stream cannot ask for pages of any size or in any number. A
// page beyond one of them is refused at the command that goes beyond it, and
// the error says that a bound was met (StreamError::bound). Values outside
// the ranges given are taken as the nearest end of the range.
struct ReadLimits {
  int32_t pageWidth = kMaxPageWidth;                    // dots, 1..kMaxPageWidth
  int32_t pageRows = kMaxPageRows;                      // dot rows, 1..kMaxPageRows
  int64_t pages = std::numeric_limits<int64_t>::max();  // pages per stream, at least 1
  // Dots of all pages together, width x height of each (its rows with data
  // placed by their offsets, blank rows included), at least 1.
  int64_t streamDots = std::numeric_limits<int64_t>::max();
};

// One dot row: length data bytes (the most significant bit of each the
// leftmost dot, a set bit an ink dot), the first dot at offset dots from the
// left edge of the page.
struct PageRow {
  uint32_t start = 0;   // index of the first data byte in the page's byte store
  uint16_t length = 0;  // 0..kMaxRowBytes
  uint16_t offset = 0;  // horizontal offset in dots
};

// One page as the stream describes it. Pages are built by readStream() and
// lent to a PageSink; a Page is only valid during the call that shows it.
class Page {
 public:
  // Dots: the largest offset + 8 * length of any row; 0 when no row has data.
  int32_t width() const { return width_; }
  // Dot rows, blank ones included.
  int32_t height() const { return static_cast<int32_t>(rows_.size()); }
  // Set bits over all rows.
  int64_t inkedDots() const { return inked_; }
  // True when a page eject ended the page; false for the partial page of a
  // stream that stops inside it.
  bool ejected() const { return ejected_; }

  // Row y, 0 <= y < height().
  const PageRow& row(int32_t y) const { return rows_[static_cast<size_t>(y)]; }
  // The data bytes of row y (row(y).length of them).
  const uint8_t* rowData(int32_t y) const {
    return data_.data() + rows_[static_cast<size_t>(y)].start;
  }
  // Whether dot x of row y is inked; false anywhere outside the rows' data.
  bool dot(int32_t x, int32_t y) const;
  // Draws row y into out, which is bytes bytes wide: out is cleared, then
  // dot x of the row becomes bit 0x80 >> (x % 8) of out[x / 8]. Dots that
  // fall at or beyond 8 * bytes are left out. Allocates nothing.
  void drawRow(int32_t y, uint8_t* out, int32_t bytes) const;

 private:
  friend class StreamDecoder;
  void clear();
  void addRow(const uint8_t* bytes, int32_t length, uint16_t offset);
  void addBlankRows(int32_t count);

  std::vector<PageRow> rows_;
  std::vector<uint8_t> data_;
  int32_t width_ = 0;
  int64_t inked_ = 0;
  bool ejected_ = false;
};

// Receives the pages of a stream in order. takePage() returns false to stop
// reading: readStream() then returns at once with the summary so far.
class PageSink {
 public:
  virtual ~PageSink() = default;
  virtual bool takePage(const Page& page) = 0;
};

// How often each command occurred.
struct CommandCounts {
  int64_t reset = 0;                   // 1B 40
  int64_t horizontalOffset = 0;        // 1B 5F 24 lo hi
  int64_t horizontalOffsetSecond = 0;  // 1B 5F 41 01
  int64_t compressionMode = 0;         // 1B 5F 4D 02
  int64_t plainData = 0;               // 1B 5F 57 lo hi + plain dot bytes
  int64_t packedData = 0;              // 1B 5F 57 lo hi + PackBits packets
  int64_t line = 0;                    // 1B 5F 43
  int64_t verticalOffset = 0;          // 1B 5F 59 lo hi
  int64_t pageEject = 0;               // 1B 19 52
};

// Where and why reading stopped. offset is the position in the stream of the
// command or PackBits packet that could not be followed (the stream's length
// when the stream ends too early); message says what was expected there.
// bound is true when the stream itself is sound but a page goes beyond a
// bound of the ReadLimits the caller set.
struct StreamError {
  size_t offset = 0;
  std::string message;
  bool bound = false;
};

struct StreamSummary {
  CommandCounts commands;
  int64_t pages = 0;      // pages ended by a page eject
  int64_t rows = 0;       // dot rows of all pages, the partial one included
  int64_t inkedDots = 0;  // of all pages, the partial one included
  // The longest data command with its data (5 + its count), in bytes, and
  // where it starts; 0 and 0 when the stream has none.
  int32_t largestDataBlock = 0;
  size_t largestDataBlockOffset = 0;
  // Bytes taken from the source. Reading stops at a fault, so for a stream
  // that cannot be followed this may be less than the input holds.
  size_t bytesRead = 0;
  // True when the end of the input was reached.
  bool ended = false;
  std::optional<StreamError> error;
  // Set when the source itself failed (the reason it gave); the stream is
  // then neither judged good nor faulty after the last byte read.
  std::optional<std::string> inputFailure;
};

// Reads the stream from source until its end, its first fault, or a sink
// that asks to stop. Every page ended by a page eject goes to sink as it is
// completed; when reading stops inside a page (a fault, a failing source, or
// the end of the stream), what was decoded of it goes to sink as a last page
// whose ejected() is false, provided it has at least one row or row data.
// sink may be null to read for the summary only. Never reads outside the
// window it owns and cannot crash on any input.
StreamSummary readStream(ByteSource& source, PageSink* sink, const ReadLimits& limits = {});

// The same over the size bytes at bytes, with no bounds but those of the
// stream itself.
StreamSummary readStream(const uint8_t* bytes, size_t size, PageSink* sink);

}  // namespace kantero::view
