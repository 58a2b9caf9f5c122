// Decoding RLE8 and RLE4 pixel data (decodeBmpRle in rd_bmp_parts.h).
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
#include <memory>
#include <string>

#include "convert/rd_bmp_parts.h"

namespace kantero::convert {
namespace {

constexpr size_t kStreamBuffer = 64 * 1024;

// Reads the pixel data forward, byte by byte, through a buffer.
class ByteStream {
 public:
  ByteStream(const BmpFile& file, uint64_t start) : file_(file), next_(start) {}

  // The next byte, or -1 at the end of the file.
  int get() {
    if (at_ == have_) {
      have_ = file_.readSome(next_, buffer_, kStreamBuffer);
      next_ += have_;
      at_ = 0;
      if (have_ == 0) return -1;
    }
    return buffer_[at_++];
  }

 private:
  const BmpFile& file_;
  uint64_t next_;
  size_t have_ = 0;
  size_t at_ = 0;
  uint8_t buffer_[kStreamBuffer];
};

[[noreturn]] void refuse(const std::string& reason) { throw ConvertError(reason); }

class RleDecoder {
 public:
  RleDecoder(const BmpLayout& layout, uint8_t* indices)
      : width_(layout.width),
        height_(layout.height),
        nibbles_(layout.compression == BmpCompression::kRle4),
        paletteCount_(layout.paletteCount),
        indices_(indices) {}

  // Returns true when some pixel was left undefined.
  bool run(ByteStream& in) {
    for (;;) {
      int count = in.get();
      int value = in.get();
      if (value < 0) {
        // The data may stop without its end-of-bitmap code once every row is
        // there; otherwise rows are missing.
        if (y_ >= height_ || (y_ == height_ - 1 && x_ == width_)) break;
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
        break;
      } else if (value == 2) {
        int dx = in.get();
        int dy = in.get();
        if (dy < 0) refuse("RLE data ends inside a delta code");
        x_ += dx;
        y_ += dy;
        if (x_ > width_ || y_ > height_) refuse("RLE delta moves outside the picture");
      } else {
        startRun(value);
        int bytes = nibbles_ ? (value + 1) / 2 : value;
        for (int i = 0; i < bytes; ++i) {
          int packed = in.get();
          if (packed < 0) refuse("RLE data ends inside a literal run");
          if (!nibbles_) {
            put(static_cast<uint8_t>(packed));
          } else {
            put(static_cast<uint8_t>(packed >> 4));
            if (2 * i + 1 < value) put(static_cast<uint8_t>(packed & 0x0F));
          }
        }
        if (bytes % 2 != 0 && in.get() < 0) refuse("RLE data ends inside a literal run");
      }
    }
    return written_ < static_cast<uint64_t>(width_) * static_cast<uint64_t>(height_);
  }

 private:
  // Checks that a run of count pixels fits at the current position.
  void startRun(int count) {
    if (y_ >= height_) refuse("RLE data runs past the end of the picture");
    if (x_ + count > width_) refuse("RLE data runs past the end of a row");
    row_ = indices_ + static_cast<uint64_t>(y_) * static_cast<uint64_t>(width_);
  }

  void put(uint8_t index) {
    if (index >= paletteCount_) {
      refuse("pixel index " + std::to_string(index) + " lies beyond the palette of " +
             std::to_string(paletteCount_) + " colours");
    }
    row_[x_++] = index;
    ++written_;
  }

  const int64_t width_;
  const int64_t height_;
  const bool nibbles_;
  const int paletteCount_;
  uint8_t* const indices_;
  // The position only moves right within a row and up to later rows, so
  // every pixel is written at most once and written_ tells whether the
  // picture is complete. int64 keeps long chains of end-of-line codes from
  // overflowing.
  int64_t x_ = 0;
  int64_t y_ = 0;
  uint8_t* row_ = nullptr;
  uint64_t written_ = 0;
};

}  // namespace

bool decodeBmpRle(const BmpFile& file, const BmpLayout& layout, uint8_t* indices) {
  auto stream = std::make_unique<ByteStream>(file, layout.pixelOffset);
  RleDecoder decoder(layout, indices);
  return decoder.run(*stream);
}

}  // namespace kantero::convert
