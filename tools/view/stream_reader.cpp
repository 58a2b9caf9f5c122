// SPDX-License-Identifier: Apache-2.0
#include "stream_reader.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace kantero::view {
namespace {

// Set bits of a word by halving sums: plain arithmetic, since the baseline
// x86-64 build has no popcount instruction and would call a library routine
// for every word.
inline int bitsIn(uint64_t w) {
  w = w - ((w >> 1) & 0x5555555555555555ull);
  w = (w & 0x3333333333333333ull) + ((w >> 2) & 0x3333333333333333ull);
  w = (w + (w >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<int>((w * 0x0101010101010101ull) >> 56);
}

// Set bits in length bytes, eight bytes at a time.
int64_t countBits(const uint8_t* bytes, int32_t length) {
  int64_t bits = 0;
  int32_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, sizeof word);
    bits += bitsIn(word);
  }
  for (; i < length; ++i) bits += bitsIn(bytes[i]);
  return bits;
}

}  // namespace

bool Page::dot(int32_t x, int32_t y) const {
  if (y < 0 || y >= height() || x < 0) return false;
  const PageRow& r = row(y);
  int32_t k = x - r.offset;
  if (k < 0 || k >= 8 * r.length) return false;
  return (data_[r.start + static_cast<uint32_t>(k / 8)] & (0x80 >> (k % 8))) != 0;
}

void Page::drawRow(int32_t y, uint8_t* out, int32_t bytes) const {
  if (bytes <= 0) return;
  std::memset(out, 0, static_cast<size_t>(bytes));
  if (y < 0 || y >= height()) return;
  const PageRow& r = row(y);
  if (r.length == 0) return;
  const uint8_t* source = rowData(y);
  int32_t first = r.offset / 8;
  int shift = r.offset % 8;
  if (first >= bytes) return;
  int32_t count = std::min<int32_t>(r.length, bytes - first);
  if (shift == 0) {
    std::memcpy(out + first, source, static_cast<size_t>(count));
    return;
  }
  // A row that does not start on a byte boundary: every data byte spreads
  // over two output bytes.
  for (int32_t i = 0; i < count; ++i) out[first + i] |= static_cast<uint8_t>(source[i] >> shift);
  int32_t spill = std::min<int32_t>(r.length, bytes - first - 1);
  for (int32_t i = 0; i < spill; ++i) {
    out[first + i + 1] |= static_cast<uint8_t>(source[i] << (8 - shift));
  }
}

void Page::clear() {
  rows_.clear();
  data_.clear();
  width_ = 0;
  inked_ = 0;
  ejected_ = false;
}

void Page::addRow(const uint8_t* bytes, int32_t length, uint16_t offset) {
  PageRow r;
  r.start = static_cast<uint32_t>(data_.size());
  r.length = static_cast<uint16_t>(length);
  r.offset = offset;
  rows_.push_back(r);
  if (length == 0) return;
  data_.insert(data_.end(), bytes, bytes + length);
  inked_ += countBits(bytes, length);
  width_ = std::max(width_, offset + 8 * length);
}

void Page::addBlankRows(int32_t count) { rows_.resize(rows_.size() + static_cast<size_t>(count)); }

// Follows the stream command by command. Each handler either takes its
// command and moves pos_ on, or records the error and returns false.
//
// The bytes live in window_: window_[pos_] is the byte at stream offset
// base_ + pos_, and the bytes up to end_ have been read. When a command or a
// PackBits packet is not wholly in the window, the bytes not yet taken move
// to its front and the source is read behind them; nothing that needs to be
// whole at once is longer than kLongestPiece, so the window never grows.
class StreamDecoder {
 public:
  StreamDecoder(ByteSource& source, PageSink* sink, const ReadLimits& limits)
      : source_(source),
        sink_(sink),
        limits_(clamped(limits)),
        window_(kReadChunk + kLongestPiece) {
    // A page's rows take at least the three bytes of their line command, and
    // its data about as many bytes as the stream carries (packed rows mostly
    // unpack to a little more); reserving that much up front spares the
    // stores their repeated growing. Only a first guess, capped so that a
    // huge stream reserves no more than a few megabytes; an input of unknown
    // length is guessed to hold a page of the largest paper (3800 rows of
    // 313 bytes).
    constexpr size_t kCap = size_t{8} << 20;
    size_t hint = source.sizeHint();
    size_t rows = hint > 0 ? hint / 3 : 3800;
    size_t bytes = hint > 0 ? hint + hint / 2 : size_t{3800} * 313;
    page_.rows_.reserve(std::min<size_t>(rows, static_cast<size_t>(limits_.pageRows)));
    page_.data_.reserve(std::min(bytes, kCap));
  }

  StreamSummary run() {
    while (!stopped_ && need(1)) {
      if (!command()) break;
    }
    if (stopped_) return summary_;
    summary_.ended = atEnd_ && !summary_.inputFailure;
    if (!summary_.error && !summary_.inputFailure) {
      if (pageOpen_) {
        fail(summary_.bytesRead,
             "the stream ends inside page %lld: expected the page eject 1B 19 52",
             static_cast<long long>(summary_.pages + 1));
      } else if (summary_.commands.pageEject == 0) {
        fail(summary_.bytesRead,
             "the stream holds no page: expected commands ending with the page eject "
             "1B 19 52");
      }
    }
    if ((summary_.error || summary_.inputFailure) && pageOpen_) {
      // What was decoded of the page that the stream leaves unfinished; a
      // row that would take it beyond a bound stays out of it.
      if (rowOpen_ && page_.height() < limits_.pageRows && rowFits(rowOffset_) &&
          dotsWith(page_.height() + 1) <= limits_.streamDots) {
        finishRow();
      }
      if (page_.height() > 0 && sink_ != nullptr) sink_->takePage(page_);
    }
    return summary_;
  }

 private:
  // The longest piece of the stream that must be in the window at once: a
  // PackBits literal packet of 128 bytes with its header. Commands are at
  // most 5 bytes; the data behind a data command is taken piece by piece.
  static constexpr size_t kLongestPiece = 1 + 128;

  static ReadLimits clamped(ReadLimits limits) {
    limits.pageWidth = std::clamp(limits.pageWidth, 1, kMaxPageWidth);
    limits.pageRows = std::clamp(limits.pageRows, 1, kMaxPageRows);
    limits.pages = std::max<int64_t>(limits.pages, 1);
    limits.streamDots = std::max<int64_t>(limits.streamDots, 1);
    return limits;
  }

  bool vfail(size_t offset, const char* format, va_list args) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    summary_.error = StreamError{offset, text, false};
    return false;
  }

  __attribute__((format(printf, 3, 4))) bool fail(size_t offset, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vfail(offset, format, args);
    va_end(args);
    return false;
  }

  // The same for a page beyond one of the caller's bounds.
  __attribute__((format(printf, 3, 4))) bool failBound(size_t offset, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vfail(offset, format, args);
    va_end(args);
    summary_.error->bound = true;
    return false;
  }

  // For a command or block that the input ends inside: the stream's fault
  // when the input ended, but none of it when the source failed (the
  // summary already says why).
  __attribute__((format(printf, 3, 4))) bool cutOff(size_t offset, const char* format, ...) {
    if (summary_.inputFailure) return false;
    va_list args;
    va_start(args, format);
    vfail(offset, format, args);
    va_end(args);
    return false;
  }

  // Stream offset of the byte at pos_.
  size_t at() const { return base_ + pos_; }
  uint8_t byteAt(size_t k) const { return window_[pos_ + k]; }
  uint16_t word(size_t k) const {
    return static_cast<uint16_t>(window_[pos_ + k] | (window_[pos_ + k + 1] << 8));
  }

  // True when count (at most kLongestPiece) bytes from pos_ on are in the
  // window, reading on as needed; false when the input ends or fails first.
  bool need(size_t count) {
    while (end_ - pos_ < count) {
      if (atEnd_) return false;
      refill();
    }
    return true;
  }

  // Moves the bytes not yet taken to the front of the window and reads
  // behind them once.
  void refill() {
    size_t left = end_ - pos_;
    if (pos_ > 0) {
      std::memmove(window_.data(), window_.data() + pos_, left);
      base_ += pos_;
      pos_ = 0;
      end_ = left;
    }
    std::string failure;
    size_t got = source_.read(window_.data() + end_, window_.size() - end_, failure);
    if (got == 0) {
      atEnd_ = true;
      if (!failure.empty()) summary_.inputFailure = failure;
    }
    end_ += got;
    summary_.bytesRead += got;
  }

  // True when the command at pos_ has length bytes in the stream.
  bool have(size_t length, const char* name) {
    if (need(length)) return true;
    return cutOff(at(), "the stream ends inside the %s: expected %zu bytes, found %zu", name,
                  length, end_ - pos_);
  }

  bool command() {
    uint8_t first = byteAt(0);
    if (first != 0x1B) {
      return fail(at(), "expected ESC (1B) to start a command, found %02X", first);
    }
    if (!have(2, "command after ESC (1B)")) return false;
    switch (byteAt(1)) {
      case 0x40: return reset();
      case 0x19: return pageEject();
      case 0x5F: return rasterCommand();
      default:
        return fail(at(),
                    "unknown command 1B %02X: expected 40 (reset), 19 (page eject) or 5F "
                    "(a raster command) after ESC",
                    byteAt(1));
    }
  }

  bool rasterCommand() {
    if (!have(3, "raster command 1B 5F")) return false;
    switch (byteAt(2)) {
      case 0x24: return horizontalOffset();
      case 0x41: return horizontalOffsetSecond();
      case 0x4D: return compressionMode();
      case 0x57: return data();
      case 0x43: return line();
      case 0x59: return verticalOffset();
      default:
        return fail(at(),
                    "unknown command 1B 5F %02X: expected 24, 41, 4D, 57, 43 or 59 after "
                    "1B 5F",
                    byteAt(2));
    }
  }

  bool reset() {
    ++summary_.commands.reset;
    packed_ = false;
    rowOffset_ = 0;
    pos_ += 2;
    return true;
  }

  bool pageEject() {
    if (!have(3, "page eject 1B 19 52")) return false;
    if (byteAt(2) != 0x52) {
      return fail(at(), "expected 52 after 1B 19 (page eject 1B 19 52), found %02X", byteAt(2));
    }
    if (!pageOpen_ && !roomForPage()) return false;
    if (rowOpen_) {
      if (!roomForRows(1)) return false;
      finishRow();
    }
    ++summary_.commands.pageEject;
    ++summary_.pages;
    earlierDots_ += int64_t{page_.width()} * page_.height();
    page_.ejected_ = true;
    rowOffset_ = 0;
    pageOpen_ = false;
    pos_ += 3;
    if (sink_ != nullptr && !sink_->takePage(page_)) stopped_ = true;
    page_.clear();
    return true;
  }

  bool horizontalOffset() {
    if (!have(5, "horizontal offset 1B 5F 24 lo hi")) return false;
    uint16_t offset = word(3);
    if (!rowFits(offset)) return tooWide(at(), offset);
    ++summary_.commands.horizontalOffset;
    rowOffset_ = offset;
    pos_ += 5;
    return true;
  }

  bool horizontalOffsetSecond() {
    if (!have(4, "command 1B 5F 41 01")) return false;
    if (byteAt(3) != 0x01) {
      return fail(at(), "expected 01 after 1B 5F 41, found %02X", byteAt(3));
    }
    ++summary_.commands.horizontalOffsetSecond;
    pos_ += 4;
    return true;
  }

  bool compressionMode() {
    if (!have(4, "compression mode 1B 5F 4D 02")) return false;
    if (byteAt(3) != 0x02) {
      return fail(at(), "expected 02 (PackBits) after the compression mode 1B 5F 4D, found %02X",
                  byteAt(3));
    }
    ++summary_.commands.compressionMode;
    packed_ = true;
    pos_ += 4;
    return true;
  }

  bool data() {
    if (!have(5, "data command 1B 5F 57 lo hi")) return false;
    size_t start = at();
    size_t count = word(3);
    if (!pageOpen_ && !roomForPage()) return false;
    if (packed_) {
      ++summary_.commands.packedData;
    } else {
      ++summary_.commands.plainData;
    }
    if (static_cast<int32_t>(count + 5) > summary_.largestDataBlock) {
      summary_.largestDataBlock = static_cast<int32_t>(count + 5);
      summary_.largestDataBlockOffset = start;
    }
    rowOpen_ = true;
    pageOpen_ = true;
    pos_ += 5;
    bool taken = packed_ ? unpack(start, count) : copyPlain(start, count);
    if (!taken) return false;
    if (!rowFits(rowOffset_)) return tooWide(start, rowOffset_);
    return true;
  }

  // The stream ends inside the data block of the data command at start.
  bool blockCutOff(size_t start, size_t count, size_t got) {
    return cutOff(start,
                  "the data command 1B 5F 57 announces %zu data bytes, but the stream ends "
                  "after %zu",
                  count, got);
  }

  bool copyPlain(size_t start, size_t count) {
    size_t room = static_cast<size_t>(kMaxRowBytes - rowLength_);
    if (count > room) {
      return fail(start,
                  "the data command carries %zu plain dot bytes, but the dot row has room "
                  "for %zu more: expected at most %d bytes per row",
                  count, room, kMaxRowBytes);
    }
    size_t left = count;
    while (left > 0) {
      if (!need(1)) return blockCutOff(start, count, count - left);
      size_t take = std::min(left, end_ - pos_);
      std::memcpy(row_ + rowLength_, window_.data() + pos_, take);
      rowLength_ += static_cast<int32_t>(take);
      pos_ += take;
      left -= take;
    }
    return true;
  }

  // Decodes the PackBits packets of one data block straight into the row, a
  // packet at a time as the bytes arrive. start is the stream offset of the
  // data command, count the length of its block.
  bool unpack(size_t start, size_t count) {
    size_t left = count;  // bytes of the block not yet taken
    while (left > 0) {
      if (!need(1)) return blockCutOff(start, count, count - left);
      size_t packet = at();
      uint8_t header = byteAt(0);
      size_t after = left - 1;  // bytes after the header in this block
      if (header < 0x80) {
        size_t length = header + 1u;
        if (after < length) {
          return fail(packet,
                      "PackBits literal packet %02X needs %zu bytes, but its data block "
                      "ends after %zu",
                      header, length, after);
        }
        if (!roomInRow(length, packet)) return false;
        if (!need(1 + length)) return blockCutOff(start, count, count - left + end_ - pos_);
        std::memcpy(row_ + rowLength_, window_.data() + pos_ + 1, length);
        rowLength_ += static_cast<int32_t>(length);
        pos_ += 1 + length;
        left -= 1 + length;
      } else if (header == 0x80) {
        pos_ += 1;  // no operation
        left -= 1;
      } else {
        size_t length = 257u - header;
        if (after < 1) {
          return fail(packet,
                      "PackBits repeat packet %02X needs the byte to repeat, but its "
                      "data block ends",
                      header);
        }
        if (!roomInRow(length, packet)) return false;
        if (!need(2)) return blockCutOff(start, count, count - left + end_ - pos_);
        std::memset(row_ + rowLength_, byteAt(1), length);
        rowLength_ += static_cast<int32_t>(length);
        pos_ += 2;
        left -= 2;
      }
    }
    return true;
  }

  bool roomInRow(size_t length, size_t packet) {
    if (length <= static_cast<size_t>(kMaxRowBytes - rowLength_)) return true;
    return fail(packet,
                "PackBits packet of %zu bytes would bring the dot row to %zu bytes: expected "
                "at most %d bytes per row",
                length, rowLength_ + length, kMaxRowBytes);
  }

  // Whether the row being built, placed at offset, stays within the width
  // bound. A row without data bytes adds no width wherever it is placed.
  bool rowFits(int32_t offset) const {
    return rowLength_ == 0 || offset + 8 * rowLength_ <= limits_.pageWidth;
  }

  // The row being built would be too wide at offset; where is the stream
  // offset of the command that makes it so.
  bool tooWide(size_t where, int32_t offset) {
    return failBound(where,
                     "page %lld would be %d dots wide (a row of %d dots at offset %d): expected "
                     "at most %d dots per page",
                     static_cast<long long>(summary_.pages + 1), offset + 8 * rowLength_,
                     8 * rowLength_, offset, limits_.pageWidth);
  }

  // The dots of the stream's pages if the page being built had rows rows,
  // its width taking in the row being built.
  int64_t dotsWith(int64_t rows) const {
    int32_t width = page_.width();
    if (rowLength_ > 0) width = std::max(width, rowOffset_ + 8 * rowLength_);
    return earlierDots_ + width * rows;
  }

  // Whether count more rows fit the page, and its dots, with the row being
  // built counted in its width, the stream's bound on all dots.
  bool roomForRows(int64_t count) {
    int64_t rows = page_.height() + count;
    if (rows > limits_.pageRows) {
      fail(at(), "page %lld would grow to %lld dot rows: expected at most %d rows per page",
           static_cast<long long>(summary_.pages + 1), static_cast<long long>(rows),
           limits_.pageRows);
      summary_.error->bound = limits_.pageRows < kMaxPageRows;
      return false;
    }
    int64_t dots = dotsWith(rows);
    if (dots <= limits_.streamDots) return true;
    return failBound(at(),
                     "page %lld would bring the pages to %lld dots in all: expected at most %lld "
                     "dots per stream",
                     static_cast<long long>(summary_.pages + 1), static_cast<long long>(dots),
                     static_cast<long long>(limits_.streamDots));
  }

  // A command that would start one more page: refused when the stream has
  // had all the pages its bound allows.
  bool roomForPage() {
    if (summary_.pages < limits_.pages) return true;
    return failBound(at(), "page %lld starts here: expected at most %lld pages per stream",
                     static_cast<long long>(summary_.pages + 1),
                     static_cast<long long>(limits_.pages));
  }

  void finishRow() {
    int64_t inked = page_.inkedDots();
    page_.addRow(row_, rowLength_, rowOffset_);
    ++summary_.rows;
    summary_.inkedDots += page_.inkedDots() - inked;
    rowLength_ = 0;
    rowOpen_ = false;
    rowOffset_ = 0;
  }

  bool line() {
    if (!pageOpen_ && !roomForPage()) return false;
    if (!roomForRows(1)) return false;
    ++summary_.commands.line;
    finishRow();
    pageOpen_ = true;
    pos_ += 3;
    return true;
  }

  bool verticalOffset() {
    if (!have(5, "vertical offset 1B 5F 59 lo hi")) return false;
    int32_t count = word(3);
    if (!pageOpen_ && !roomForPage()) return false;
    if (!roomForRows(count)) return false;
    ++summary_.commands.verticalOffset;
    page_.addBlankRows(count);
    summary_.rows += count;
    pageOpen_ = true;
    pos_ += 5;
    return true;
  }

  ByteSource& source_;
  PageSink* sink_;
  const ReadLimits limits_;
  std::vector<uint8_t> window_;
  size_t base_ = 0;     // stream offset of window_[0]
  size_t pos_ = 0;      // the next byte to take, in window_
  size_t end_ = 0;      // the end of the bytes read, in window_
  bool atEnd_ = false;  // the source has no more bytes
  StreamSummary summary_;
  Page page_;
  int64_t earlierDots_ = 0;  // width x height of the pages ejected so far
  bool packed_ = false;      // a compression-mode command since the last reset
  bool pageOpen_ = false;    // rows or row data since the last page eject
  bool rowOpen_ = false;     // data since the last line command
  bool stopped_ = false;     // the sink asked to stop
  uint16_t rowOffset_ = 0;   // horizontal offset of the row being built
  int32_t rowLength_ = 0;
  uint8_t row_[kMaxRowBytes] = {};
};

StreamSummary readStream(ByteSource& source, PageSink* sink, const ReadLimits& limits) {
  StreamDecoder decoder(source, sink, limits);
  return decoder.run();
}

StreamSummary readStream(const uint8_t* bytes, size_t size, PageSink* sink) {
  MemorySource source(bytes, size);
  return readStream(source, sink);
}

}  // namespace kantero::view
