// SPDX-License-Identifier: Apache-2.0
// Decoding RLE8 and RLE4 pixel data (BmpRleDecoder in rd_bmp_parts.h).
//
// The data is a sequence of byte pairs, rows from the bottom of the picture:
//   n > 0, v     n pixels of index v (RLE4: v's high and low nibbles in turn);
//   0, 0         end of line: go to the start of the next row;
//   0, 1         end of bitmap: the rest of the picture stays undefined;
//   0, 2, dx, dy move right dx pixels and up dy rows, leaving the pixels in
//                between undefined;
//   0, n >= 3    n literal indices follow (RLE4: two per byte), padded to an
//                even number of bytes.
// A run never wraps into the next row: data that would write past the end of
// a row or above the top row is damaged and refused.
//
// The position only moves right within a row and up to later rows, so the
// codes that write into a band of rows follow one another in the data, and
// decoding a band can start at the first of them with the position it had
// there.
#include <algorithm>
#include <cstdint>
#include <string>

#include "convert/rd_bmp_parts.h"

namespace kantero::convert {
namespace {

// The most bytes one band holds (at least one row).
constexpr uint64_t kBandBytes = 1 << 20;

[[noreturn]] void refuse(const std::string& reason) { throw ConvertError(reason); }

// Runs codes from a starting state. With a band given, it writes the pixels
// of that band's rows and stops at the first code that begins above it; with
// none, it writes nothing and goes to the end of the data, noting where each
// band begins.
class RleRun {
 public:
  using State = BmpRleDecoder::State;

  RleRun(const PictureFile& file, const BmpLayout& layout, const State& start)
      : stream_(file, start.offset),
        width_(layout.width),
        height_(layout.height),
        nibbles_(layout.compression == BmpCompression::kRle4),
        paletteCount_(layout.paletteCount),
        x_(start.x),
        y_(start.y) {}

  // Decodes into rows, which hold stored rows firstRow .. firstRow +
  // rowCount - 1.
  void writeBand(uint8_t* rows, int64_t firstRow, int64_t rowCount) {
    rows_ = rows;
    firstRow_ = firstRow;
    stopRow_ = firstRow + rowCount;
    run(nullptr, 0);
  }

  // Goes through all the data; bandStarts[b] becomes the state at the first
  // code that begins in band b (bands of bandRows rows). Returns true when
  // some pixel was left undefined.
  bool scan(std::vector<std::optional<State>>& bandStarts, int64_t bandRows) {
    stopRow_ = INT64_MAX;  // every code is read
    run(&bandStarts, bandRows);
    return written_ < static_cast<uint64_t>(width_) * static_cast<uint64_t>(height_);
  }

 private:
  void run(std::vector<std::optional<State>>* bandStarts, int64_t bandRows) {
    int64_t nextBand = 0;  // bands below this one have been passed
    for (;;) {
      if (y_ >= stopRow_) return;
      if (bandStarts != nullptr && y_ < height_ && y_ / bandRows >= nextBand) {
        const int64_t band = y_ / bandRows;
        (*bandStarts)[static_cast<size_t>(band)] = State{stream_.position(), x_, y_};
        nextBand = band + 1;
      }
      int count = stream_.next();
      int value = stream_.next();
      if (value < 0) {
        // The data may stop without its end-of-bitmap code once every row is
        // there; otherwise rows are missing.
        if (y_ >= height_ || (y_ == height_ - 1 && x_ == width_)) return;
        refuse("RLE data ends before its end-of-bitmap code");
      }
      if (count > 0) {
        startRun(count);
        uint8_t high = static_cast<uint8_t>(nibbles_ ? value >> 4 : value);
        uint8_t low = static_cast<uint8_t>(nibbles_ ? value & 0x0F : value);
        for (int i = 0; i < count; ++i) put(i % 2 == 0 ? high : low);
      } else if (value == 0) {
        x_ = 0;
        ++y_;
      } else if (value == 1) {
        return;
      } else if (value == 2) {
        int dx = stream_.next();
        int dy = stream_.next();
        if (dy < 0) refuse("RLE data ends inside a delta code");
        x_ += dx;
        y_ += dy;
        if (x_ > width_ || y_ > height_) refuse("RLE delta moves outside the picture");
      } else {
        startRun(value);
        int bytes = nibbles_ ? (value + 1) / 2 : value;
        for (int i = 0; i < bytes; ++i) {
          int packed = stream_.next();
          if (packed < 0) refuse("RLE data ends inside a literal run");
          if (!nibbles_) {
            put(static_cast<uint8_t>(packed));
          } else {
            put(static_cast<uint8_t>(packed >> 4));
            if (2 * i + 1 < value) put(static_cast<uint8_t>(packed & 0x0F));
          }
        }
        if (bytes % 2 != 0 && stream_.next() < 0) refuse("RLE data ends inside a literal run");
      }
    }
  }

  // Checks that a run of count pixels fits at the current position.
  void startRun(int count) {
    if (y_ >= height_) refuse("RLE data runs past the end of the picture");
    if (x_ + count > width_) refuse("RLE data runs past the end of a row");
    row_ = rows_ == nullptr
               ? nullptr
               : rows_ + static_cast<uint64_t>(y_ - firstRow_) * static_cast<uint64_t>(width_);
  }

  void put(uint8_t index) {
    if (index >= paletteCount_) {
      refuse("pixel index " + std::to_string(index) + " lies beyond the palette of " +
             std::to_string(paletteCount_) + " colours");
    }
    if (row_ != nullptr) row_[x_] = index;
    ++x_;
    ++written_;
  }

  FileStream stream_;
  const int64_t width_;
  const int64_t height_;
  const bool nibbles_;
  const int paletteCount_;
  // int64 keeps long chains of end-of-line codes from overflowing.
  int64_t x_;
  int64_t y_;
  // Where pixels go: stored rows firstRow_ .. stopRow_ - 1 at rows_ (none
  // while scanning).
  uint8_t* rows_ = nullptr;
  int64_t firstRow_ = 0;
  int64_t stopRow_ = 0;
  uint8_t* row_ = nullptr;
  // Every pixel is written at most once, so this tells whether the picture
  // is complete.
  uint64_t written_ = 0;
};

}  // namespace

BmpRleDecoder::BmpRleDecoder(const PictureFile& file, const BmpLayout& layout)
    : file_(file), layout_(layout) {
  const uint64_t width = static_cast<uint64_t>(layout.width);
  bandRows_ = static_cast<int32_t>(std::clamp<uint64_t>(kBandBytes / width, 1, layout.height));
  bandStarts_.resize(static_cast<size_t>((layout.height + bandRows_ - 1) / bandRows_));
}

bool BmpRleDecoder::scan() {
  RleRun run(file_, layout_, State{layout_.pixelOffset, 0, 0});
  return run.scan(bandStarts_, bandRows_);
}

void BmpRleDecoder::decodeBand(int32_t band, uint8_t* rows) {
  const std::optional<State>& start = bandStarts_[static_cast<size_t>(band)];
  if (!start) return;
  const int64_t firstRow = static_cast<int64_t>(band) * bandRows_;
  const int64_t rowCount = std::min<int64_t>(bandRows_, layout_.height - firstRow);
  RleRun run(file_, layout_, *start);
  run.writeBand(rows, firstRow, rowCount);
}

}  // namespace kantero::convert
