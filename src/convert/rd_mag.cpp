// SPDX-License-Identifier: Apache-2.0
// MAG_ZUNO.EXE's reader: MAKI02 ("MAG") pictures of 16 or 256 colours.
//
// A MAG file is a text part ended by 0x1A, a 32-byte header (little-endian),
// a palette stored green, red, blue, and three streams placed by offsets from
// the header: flag A (one bit per flag byte and row: did it change?), flag B
// (the XOR changes of the changed flag bytes) and the pixel stream (2-byte
// units of new data). Each 4-bit flag either takes a new unit or copies an
// earlier one from a fixed vector to the left or up to 16 rows above, so
// decoding keeps a ring of the last 17 rows and hands on every row as soon as
// it is complete. The stored rows cover whole flag bytes; each row is cropped
// to the header's rectangle, and 200-line pictures are row-doubled so that
// the pixels come out square.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "convert/picture_file.h"
#include "convert/raster.h"

namespace kantero::convert {
namespace {

constexpr int kHeaderSize = 32;
// How far past the 0x1A a header marker 0x00 is looked for when the byte
// right after it is not one.
constexpr int kMarkerSearch = 256;
constexpr int kRingRows = 17;
constexpr uint8_t kModelMsx = 0x03;

// Copy vectors by flag value: source = (unit - kCopyDx, row - kCopyDy).
// Flag 0 means new data, so its entry is unused.
constexpr int kCopyDx[16] = {0, 1, 2, 4, 0, 1, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0};
constexpr int kCopyDy[16] = {0, 0, 0, 0, 1, 1, 2, 2, 2, 4, 4, 4, 8, 8, 8, 16};

uint32_t le16(const uint8_t* p) { return p[0] | p[1] << 8; }

// One of the two byte streams (flag B, pixels): starts at an offset from the
// header and may run to the end of the file; the sizes the header states are
// not trusted.
class ByteStream {
 public:
  ByteStream(const PictureFile& file, uint64_t start, const char* name)
      : stream_(file, start), start_(start), size_(file.size()), name_(name) {}

  // The next byte; throws when the file ends first.
  uint8_t take() {
    const int byte = stream_.next();
    if (byte < 0) fail();
    return static_cast<uint8_t>(byte);
  }

 private:
  [[noreturn]] void fail() const {
    if (stream_.position() == start_ && start_ >= size_) {
      throw ConvertError(std::string("damaged MAG file: the ") + name_ +
                         " offset points past the end of the file");
    }
    throw ConvertError(std::string("file ends inside the MAG ") + name_ + " data");
  }

  FileStream stream_;
  uint64_t start_;
  uint64_t size_;
  const char* name_;
};

// Flag A: bits most significant first, running on from row to row.
class BitStream {
 public:
  BitStream(const PictureFile& file, uint64_t start) : stream_(file, start) {}

  bool next() {
    if (mask_ == 0) {
      const int byte = stream_.next();
      if (byte < 0) throw ConvertError("file ends inside the MAG flag A data");
      byte_ = static_cast<uint8_t>(byte);
      mask_ = 0x80;
    }
    bool bit = (byte_ & mask_) != 0;
    mask_ >>= 1;
    return bit;
  }

 private:
  FileStream stream_;
  uint8_t byte_ = 0;
  uint8_t mask_ = 0;
};

}  // namespace

void readMag(const char* path, RasterSink& sink) {
  const PictureFile file(path);
  const uint64_t size = file.size();

  uint8_t signature[8];
  const size_t signatureBytes = file.readSome(0, signature, sizeof signature);
  if (signatureBytes < 8 || std::memcmp(signature, "MAKI02", 6) != 0) {
    if (signatureBytes >= 6 && std::memcmp(signature, "MAKI01", 6) == 0) {
      throw ConvertError("MAKI01 picture: the older MAKI format is not supported, only MAKI02");
    }
    throw ConvertError("not a MAG file (no MAKI02 signature)");
  }

  // The text part ends at the first 0x1A; the header starts at the 0x00
  // marker right after it, or, leniently, at the first 0x00 shortly after.
  const int64_t eof = file.find(0x1A, 8, kMaxMagPiTextBytes);
  if (eof < 0) {
    if (size - 8 <= kMaxMagPiTextBytes) {
      throw ConvertError("not a MAG file (the comment is not ended by 0x1A)");
    }
    throw ConvertError("not a MAG file (no 0x1A ends the comment within its first " +
                       std::to_string(kMaxMagPiTextBytes) + " bytes)");
  }
  const uint64_t afterText = static_cast<uint64_t>(eof) + 1;
  const int64_t marker = file.find(0x00, afterText, kMarkerSearch);
  if (marker < 0) {
    if (afterText + kMarkerSearch >= size) throw ConvertError("file ends before the MAG header");
    throw ConvertError("damaged MAG file: no header marker 0x00 after the comment");
  }
  const uint64_t header = static_cast<uint64_t>(marker);
  uint8_t h[kHeaderSize];
  file.readExactly(header, h, kHeaderSize, "file ends inside the MAG header");

  const uint8_t model = h[1];
  const uint8_t modelFlags = h[2];
  const uint8_t screenMode = h[3];
  const bool colours256 = (screenMode & 0x80) != 0;
  const int paletteEntries = colours256 ? 256 : 16;
  uint8_t palette[256 * 3];
  file.readExactly(header + kHeaderSize, palette, 3 * paletteEntries,
                   "file ends inside the MAG palette");

  const int64_t x0 = le16(h + 4), y0 = le16(h + 6), x1 = le16(h + 8), y1 = le16(h + 10);
  if (x1 < x0 || y1 < y0) {
    throw ConvertError(
        "damaged MAG file: the header rectangle is inverted (right or bottom edge "
        "before left or top edge)");
  }
  const int64_t width = x1 - x0 + 1;
  const int64_t height = y1 - y0 + 1;

  // Row doubling for 200-line pictures; MSX files use their own flags.
  bool doubled = (screenMode & 0x01) != 0;
  if (model == kModelMsx) {
    if (modelFlags != 0x00 && modelFlags != 0x04) {
      char reason[96];
      std::snprintf(reason, sizeof reason,
                    "MSX MAG picture with screen flags 0x%02X is not supported (not a palette "
                    "picture)",
                    modelFlags);
      throw ConvertError(reason);
    }
    doubled = modelFlags == 0x04;
  }
  checkPictureSize(width, doubled ? 2 * height : height);

  // The stored rows cover whole flag bytes: 8 pixels (16 colours) or 4 (256).
  const int64_t grid = colours256 ? 4 : 8;
  const int64_t storedLeft = x0 - x0 % grid;
  const int64_t storedWidth = x1 - x1 % grid + grid - storedLeft;
  if (width > kMaxMagPiSide || height > kMaxMagPiSide ||
      storedWidth * height > kMaxMagPiStoredPixels) {
    char reason[128];
    std::snprintf(reason, sizeof reason,
                  "MAG picture of %lld x %lld pixels is larger than this converter reads (8192 x "
                  "8192, 16 Mi pixels)",
                  static_cast<long long>(width), static_cast<long long>(height));
    throw ConvertError(reason);
  }
  const int pixelsPerUnit = colours256 ? 2 : 4;
  const int units = static_cast<int>(storedWidth / pixelsPerUnit);
  const int flagBytes = units / 2;

  const uint64_t flagAStart = header + readLittle32(h + 12);
  const uint64_t flagBStart = header + readLittle32(h + 16);
  const uint64_t pixelStart = header + readLittle32(h + 24);
  if (flagAStart >= size) {
    throw ConvertError("damaged MAG file: the flag A offset points past the end of the file");
  }

  RasterInfo info;
  info.width = static_cast<int32_t>(width);
  info.height = static_cast<int32_t>(doubled ? 2 * height : height);
  info.format = PixelFormat::kIndexed;
  for (int n = 0; n < paletteEntries; ++n) {
    const uint8_t* grb = palette + 3 * n;
    for (int c = 0; c < 3; ++c) {
      // Stored order green, red, blue; 16-colour levels live in the high
      // nibble, whatever the writer put in the low one.
      uint8_t level = grb[c == 0 ? 1 : c == 1 ? 0 : 2];
      info.palette[3 * n + c] = colours256 ? level : static_cast<uint8_t>((level >> 4) * 17);
    }
  }

  BitStream flagA(file, flagAStart);
  ByteStream flagB(file, flagBStart, "flag B");
  ByteStream pixels(file, pixelStart, "pixel");
  std::vector<uint8_t> flagLine(flagBytes, 0);
  const size_t rowBytes = 2 * static_cast<size_t>(units);
  std::vector<uint8_t> ring(kRingRows * rowBytes);
  std::vector<uint8_t> indices(storedWidth);
  const uint8_t* cropped = indices.data() + (x0 - storedLeft);

  sink.begin(info);
  for (int64_t y = 0; y < height; ++y) {
    for (int i = 0; i < flagBytes; ++i) {
      if (flagA.next()) flagLine[i] ^= flagB.take();
    }
    uint8_t* row = ring.data() + (y % kRingRows) * rowBytes;
    for (int u = 0; u < units; ++u) {
      const uint8_t flags = flagLine[u >> 1];
      const int f = (u & 1) ? flags & 0x0F : flags >> 4;
      if (f == 0) {
        row[2 * u] = pixels.take();
        row[2 * u + 1] = pixels.take();
        continue;
      }
      if (u < kCopyDx[f] || y < kCopyDy[f]) {
        throw ConvertError("damaged MAG file: a copy reaches outside the picture");
      }
      const uint8_t* source =
          ring.data() + ((y - kCopyDy[f]) % kRingRows) * rowBytes + 2 * (u - kCopyDx[f]);
      row[2 * u] = source[0];
      row[2 * u + 1] = source[1];
    }
    if (colours256) {
      std::memcpy(indices.data(), row, rowBytes);
    } else {
      for (size_t b = 0; b < rowBytes; ++b) {
        indices[2 * b] = row[b] >> 4;
        indices[2 * b + 1] = row[b] & 0x0F;
      }
    }
    sink.row(cropped);
    if (doubled) sink.row(cropped);
  }
  sink.end();
}

}  // namespace kantero::convert
