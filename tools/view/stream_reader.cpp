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
class StreamDecoder {
 public:
  StreamDecoder(const uint8_t* bytes, size_t size, PageSink* sink)
      : bytes_(bytes), size_(size), sink_(sink) {
    // A page's rows take at least the three bytes of their line command, and
    // its data about as many bytes as the stream carries (packed rows mostly
    // unpack to a little more); reserving that much up front spares the
    // stores their repeated growing. Only a first guess, capped so that a
    // huge stream reserves no more than a few megabytes.
    constexpr size_t kCap = size_t{8} << 20;
    page_.rows_.reserve(std::min<size_t>(size / 3, kMaxPageRows));
    page_.data_.reserve(std::min(size + size / 2, kCap));
  }

  StreamSummary run() {
    while (pos_ < size_ && !stopped_) {
      if (!command()) break;
    }
    if (stopped_) return summary_;
    if (!summary_.error) {
      if (pageOpen_) {
        fail(size_, "the stream ends inside page %lld: expected the page eject 1B 19 52",
             static_cast<long long>(summary_.pages + 1));
      } else if (summary_.commands.pageEject == 0) {
        fail(size_,
             "the stream holds no page: expected commands ending with the page eject "
             "1B 19 52");
      }
    }
    if (summary_.error && pageOpen_) {
      // What was decoded of the page that the stream leaves unfinished.
      if (rowOpen_ && page_.height() < kMaxPageRows) finishRow();
      if (page_.height() > 0 && sink_ != nullptr) sink_->takePage(page_);
    }
    return summary_;
  }

 private:
  __attribute__((format(printf, 3, 4))) bool fail(size_t offset, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    summary_.error = StreamError{offset, text};
    return false;
  }

  // True when the command at pos_ has length bytes in the stream.
  bool have(size_t length, const char* name) {
    if (size_ - pos_ >= length) return true;
    return fail(pos_, "the stream ends inside the %s: expected %zu bytes, found %zu", name, length,
                size_ - pos_);
  }

  uint16_t word(size_t at) const {
    return static_cast<uint16_t>(bytes_[at] | (bytes_[at + 1] << 8));
  }

  bool command() {
    uint8_t first = bytes_[pos_];
    if (first != 0x1B) {
      return fail(pos_, "expected ESC (1B) to start a command, found %02X", first);
    }
    if (!have(2, "command after ESC (1B)")) return false;
    switch (bytes_[pos_ + 1]) {
      case 0x40: return reset();
      case 0x19: return pageEject();
      case 0x5F: return rasterCommand();
      default:
        return fail(pos_,
                    "unknown command 1B %02X: expected 40 (reset), 19 (page eject) or 5F "
                    "(a raster command) after ESC",
                    bytes_[pos_ + 1]);
    }
  }

  bool rasterCommand() {
    if (!have(3, "raster command 1B 5F")) return false;
    switch (bytes_[pos_ + 2]) {
      case 0x24: return horizontalOffset();
      case 0x41: return horizontalOffsetSecond();
      case 0x4D: return compressionMode();
      case 0x57: return data();
      case 0x43: return line();
      case 0x59: return verticalOffset();
      default:
        return fail(pos_,
                    "unknown command 1B 5F %02X: expected 24, 41, 4D, 57, 43 or 59 after "
                    "1B 5F",
                    bytes_[pos_ + 2]);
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
    if (bytes_[pos_ + 2] != 0x52) {
      return fail(pos_, "expected 52 after 1B 19 (page eject 1B 19 52), found %02X",
                  bytes_[pos_ + 2]);
    }
    if (rowOpen_) {
      if (!roomForRows(1)) return false;
      finishRow();
    }
    ++summary_.commands.pageEject;
    ++summary_.pages;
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
    ++summary_.commands.horizontalOffset;
    rowOffset_ = word(pos_ + 3);
    pos_ += 5;
    return true;
  }

  bool horizontalOffsetSecond() {
    if (!have(4, "command 1B 5F 41 01")) return false;
    if (bytes_[pos_ + 3] != 0x01) {
      return fail(pos_, "expected 01 after 1B 5F 41, found %02X", bytes_[pos_ + 3]);
    }
    ++summary_.commands.horizontalOffsetSecond;
    pos_ += 4;
    return true;
  }

  bool compressionMode() {
    if (!have(4, "compression mode 1B 5F 4D 02")) return false;
    if (bytes_[pos_ + 3] != 0x02) {
      return fail(pos_, "expected 02 (PackBits) after the compression mode 1B 5F 4D, found %02X",
                  bytes_[pos_ + 3]);
    }
    ++summary_.commands.compressionMode;
    packed_ = true;
    pos_ += 4;
    return true;
  }

  bool data() {
    if (!have(5, "data command 1B 5F 57 lo hi")) return false;
    size_t count = word(pos_ + 3);
    if (size_ - pos_ - 5 < count) {
      return fail(pos_,
                  "the data command 1B 5F 57 announces %zu data bytes, but the stream "
                  "ends after %zu",
                  count, size_ - pos_ - 5);
    }
    if (packed_) {
      ++summary_.commands.packedData;
    } else {
      ++summary_.commands.plainData;
    }
    if (static_cast<int32_t>(count + 5) > summary_.largestDataBlock) {
      summary_.largestDataBlock = static_cast<int32_t>(count + 5);
      summary_.largestDataBlockOffset = pos_;
    }
    rowOpen_ = true;
    pageOpen_ = true;
    const uint8_t* block = bytes_ + pos_ + 5;
    bool taken = packed_ ? unpack(block, count, pos_ + 5) : copyPlain(block, count);
    if (!taken) return false;
    pos_ += 5 + count;
    return true;
  }

  bool copyPlain(const uint8_t* block, size_t count) {
    size_t room = static_cast<size_t>(kMaxRowBytes - rowLength_);
    if (count > room) {
      std::memcpy(row_ + rowLength_, block, room);
      rowLength_ = kMaxRowBytes;
      return fail(pos_,
                  "the data command carries %zu plain dot bytes, but the dot row has room "
                  "for %zu more: expected at most %d bytes per row",
                  count, room, kMaxRowBytes);
    }
    std::memcpy(row_ + rowLength_, block, count);
    rowLength_ += static_cast<int32_t>(count);
    return true;
  }

  // Decodes the PackBits packets of one data block straight into the row.
  // at is the stream offset of the block's first byte.
  bool unpack(const uint8_t* block, size_t count, size_t at) {
    size_t q = 0;
    while (q < count) {
      uint8_t header = block[q];
      size_t left = count - q - 1;  // bytes after the header in this block
      if (header < 0x80) {
        size_t length = header + 1u;
        if (left < length) {
          return fail(at + q,
                      "PackBits literal packet %02X needs %zu bytes, but its data block "
                      "ends after %zu",
                      header, length, left);
        }
        if (!roomInRow(length, at + q)) return false;
        std::memcpy(row_ + rowLength_, block + q + 1, length);
        rowLength_ += static_cast<int32_t>(length);
        q += 1 + length;
      } else if (header == 0x80) {
        q += 1;  // no operation
      } else {
        size_t length = 257u - header;
        if (left < 1) {
          return fail(at + q,
                      "PackBits repeat packet %02X needs the byte to repeat, but its "
                      "data block ends",
                      header);
        }
        if (!roomInRow(length, at + q)) return false;
        std::memset(row_ + rowLength_, block[q + 1], length);
        rowLength_ += static_cast<int32_t>(length);
        q += 2;
      }
    }
    return true;
  }

  bool roomInRow(size_t length, size_t at) {
    if (length <= static_cast<size_t>(kMaxRowBytes - rowLength_)) return true;
    return fail(at,
                "PackBits packet of %zu bytes would bring the dot row to %zu bytes: expected "
                "at most %d bytes per row",
                length, rowLength_ + length, kMaxRowBytes);
  }

  bool roomForRows(int64_t count) {
    if (page_.height() + count <= kMaxPageRows) return true;
    return fail(pos_, "page %lld would grow to %lld dot rows: expected at most %d rows per page",
                static_cast<long long>(summary_.pages + 1),
                static_cast<long long>(page_.height() + count), kMaxPageRows);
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
    if (!roomForRows(1)) return false;
    ++summary_.commands.line;
    finishRow();
    pageOpen_ = true;
    pos_ += 3;
    return true;
  }

  bool verticalOffset() {
    if (!have(5, "vertical offset 1B 5F 59 lo hi")) return false;
    int32_t count = word(pos_ + 3);
    if (!roomForRows(count)) return false;
    ++summary_.commands.verticalOffset;
    page_.addBlankRows(count);
    summary_.rows += count;
    pageOpen_ = true;
    pos_ += 5;
    return true;
  }

  const uint8_t* bytes_;
  size_t size_;
  PageSink* sink_;
  size_t pos_ = 0;
  StreamSummary summary_;
  Page page_;
  bool packed_ = false;     // a compression-mode command since the last reset
  bool pageOpen_ = false;   // rows or row data since the last page eject
  bool rowOpen_ = false;    // data since the last line command
  bool stopped_ = false;    // the sink asked to stop
  uint16_t rowOffset_ = 0;  // horizontal offset of the row being built
  int32_t rowLength_ = 0;
  uint8_t row_[kMaxRowBytes] = {};
};

StreamSummary readStream(const uint8_t* bytes, size_t size, PageSink* sink) {
  StreamDecoder decoder(bytes, size, sink);
  return decoder.run();
}

}  // namespace kantero::view
