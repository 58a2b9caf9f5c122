// SPDX-License-Identifier: Apache-2.0
// PI_ZUNO.EXE's reader: Pi pictures of 16 or 256 colours.
//
// A Pi file is "Pi", a comment ended by 0x1A, a dummy area ended by 0x00, a
// big-endian header, an optional R, G, B palette and one bit stream read most
// significant bit first. The stream treats the picture as one line of W x H
// pixels made in pairs: a position code names where a run of pairs is copied
// from (the pair or two pairs back, one or two rows up, or one row up and one
// pixel aside), and repeating the previous position code means literal pairs
// follow instead. Literal colours are list positions in a move-to-front list
// kept per left-hand colour. The whole picture is decoded into one buffer,
// then handed on row by row; tall pixels (aspect 2:1 and other whole ratios)
// are repeated so that the pixels come out square.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "convert/picture_file.h"
#include "convert/raster.h"

namespace kantero::convert {
namespace {

// The fixed header up to the extension block: mode, aspect n and m, bits
// per pixel, saver id, extension length.
constexpr int kFixedHeader = 10;
// A length code with more leading ones than this would describe more pairs
// than any picture within the limits holds.
constexpr int kMaxLengthOnes = 24;

uint32_t be16(const uint8_t* p) { return p[0] << 8 | p[1]; }

// The picture's bit stream, most significant bit first, from an offset to
// the end of the file. Writers usually pad it with 32 zero bits, some with
// fewer or none; the decoder takes only the bits the picture needs, so the
// padding is never read, and a bit it needs beyond the end of the file means
// the file has been cut short.
class BitReader {
 public:
  BitReader(const PictureFile& file, uint64_t start)
      : stream_(file, start), available_(8 * (file.size() - start)) {}

  uint32_t bit() { return take(1); }

  // The next count bits (0 <= count <= 25) as an unsigned number.
  uint32_t take(int count) {
    if (count == 0) return 0;
    consumed_ += count;
    if (consumed_ > available_) throw ConvertError("file ends inside the Pi picture data");
    while (cached_ < count) {
      const int byte = stream_.next();
      // The file has shrunk since it was measured.
      if (byte < 0) throw ConvertError("file ends inside the Pi picture data");
      cache_ = cache_ << 8 | static_cast<uint64_t>(byte);
      cached_ += 8;
    }
    cached_ -= count;
    return static_cast<uint32_t>(cache_ >> cached_) & ((1u << count) - 1);
  }

 private:
  FileStream stream_;
  uint64_t available_;     // bits in the file from the start on
  uint64_t consumed_ = 0;  // bits handed out
  uint64_t cache_ = 0;     // the low cached_ bits are not yet handed out
  int cached_ = 0;
};

// The move-to-front colour lists, one per left-hand colour.
class ColourLists {
 public:
  explicit ColourLists(int colours) : colours_(colours), lists_(colours * colours) {
    // The list of left colour c starts c, c-1, c-2, ... (modulo the count).
    for (int c = 0; c < colours; ++c) {
      for (int k = 0; k < colours; ++k) lists_[c * colours + k] = (c - k) & (colours - 1);
    }
    // Leading ones of the colour code's prefix: 2 for 16 colours, 6 for 256.
    maxOnes_ = colours == 256 ? 6 : 2;
  }

  // Reads one colour code and returns the colour it names after left.
  uint8_t read(BitReader& bits, uint8_t left) {
    int k;
    if (bits.bit()) {
      k = static_cast<int>(bits.bit());
    } else {
      int ones = 0;
      while (ones < maxOnes_ && bits.bit()) ++ones;
      k = (2 << ones) + static_cast<int>(bits.take(ones + 1));
    }
    uint8_t* list = lists_.data() + left * colours_;
    const uint8_t colour = list[k];
    std::memmove(list + 1, list, k);
    list[0] = colour;
    return colour;
  }

 private:
  int colours_;
  int maxOnes_;
  std::vector<uint8_t> lists_;
};

int readPosition(BitReader& bits) {
  const uint32_t two = bits.take(2);
  if (two < 3) return static_cast<int>(two);
  return 3 + static_cast<int>(bits.bit());
}

// A copy length in pairs: t ones, a zero, then t bits v; 2^t + v.
int64_t readLength(BitReader& bits) {
  int ones = 0;
  while (bits.bit()) {
    if (++ones > kMaxLengthOnes) throw ConvertError("damaged Pi file: a copy length is too long");
  }
  return (int64_t{1} << ones) + bits.take(ones);
}

// Decodes the stream into out, which holds at least max(total, 2) entries,
// all 0. Negative offsets read as the first two pixels repeated, by parity.
void decode(BitReader& bits, int colours, int64_t width, int64_t total, uint8_t* out) {
  ColourLists lists(colours);
  auto at = [out](int64_t s) { return s >= 0 ? out[s] : out[s & 1]; };

  // The first two colours are pixels 0 and 1 and also fill the area before
  // the picture; the first position code is always a copy.
  out[0] = lists.read(bits, 0);
  out[1] = lists.read(bits, out[0]);
  int64_t o = 0;
  int last = -1;
  while (o < total) {
    const int position = readPosition(bits);
    if (position == last) {
      // Literal pairs, each but the picture's last followed by a bit that
      // says whether another one comes.
      for (;;) {
        for (int i = 0; i < 2 && o < total; ++i, ++o) out[o] = lists.read(bits, at(o - 1));
        if (o >= total) return;
        if (!bits.bit()) break;
      }
      last = -1;
      continue;
    }
    const int64_t pairs = readLength(bits);
    int64_t distance;
    switch (position) {
      case 0: distance = at(o - 2) == at(o - 1) ? 2 : 4; break;
      case 1: distance = width; break;
      case 2: distance = 2 * width; break;
      case 3: distance = width - 1; break;
      default: distance = width + 1; break;
    }
    const int64_t end = std::min(o + 2 * pairs, total);
    int64_t s = o - distance;
    if (o == 0) {
      // The first copy counts the first two colours as its first pair; they
      // keep the values just read. (Copying them from before the picture
      // would swap them when the distance is odd.)
      const int64_t kept = std::min<int64_t>(end, 2);
      o += kept;
      s += kept;
    }
    for (; o < end && s < 0; ++o, ++s) out[o] = out[s & 1];
    if (o < end && distance >= end - o) {
      std::memcpy(out + o, out + s, end - o);
      o = end;
    } else {
      // Source and destination overlap: copy forwards so the pattern repeats.
      // (distance 0, only possible when the width is 1, leaves the pixels as
      // they are.)
      for (; o < end; ++o, ++s) out[o] = out[s];
    }
    last = position;
  }
}

}  // namespace

void readPi(const char* path, RasterSink& sink) {
  const PictureFile file(path);
  const uint64_t size = file.size();

  uint8_t signature[2];
  if (file.readSome(0, signature, 2) < 2 || signature[0] != 'P' || signature[1] != 'i') {
    throw ConvertError("not a Pi file (no \"Pi\" signature)");
  }
  // The comment ends at the first 0x1A, the dummy area after it at the
  // first 0x00.
  const int64_t eof = file.find(0x1A, 2, kMaxMagPiTextBytes);
  if (eof < 0) {
    if (size - 2 <= kMaxMagPiTextBytes) {
      throw ConvertError("not a Pi file (the comment is not ended by 0x1A)");
    }
    throw ConvertError("not a Pi file (no 0x1A ends the comment within its first " +
                       std::to_string(kMaxMagPiTextBytes) + " bytes)");
  }
  const uint64_t afterComment = static_cast<uint64_t>(eof) + 1;
  const int64_t dummyEnd = file.find(0x00, afterComment, kMaxMagPiTextBytes);
  if (dummyEnd < 0) {
    throw ConvertError("damaged Pi file: the area after the comment is not ended by 0x00");
  }
  const uint64_t p = static_cast<uint64_t>(dummyEnd) + 1;
  uint8_t h[kFixedHeader];
  file.readExactly(p, h, kFixedHeader, "file ends inside the Pi header");
  const bool hasPalette = (h[0] & 0x80) == 0;
  const int aspectN = h[1], aspectM = h[2];
  const int bitsPerPixel = h[3];
  if (bitsPerPixel != 4 && bitsPerPixel != 8) {
    char reason[80];
    std::snprintf(reason, sizeof reason,
                  "Pi picture with %d bits per pixel is not supported (only 4 and 8)",
                  bitsPerPixel);
    throw ConvertError(reason);
  }
  const uint64_t extension = be16(h + 8);
  uint8_t sizes[4];
  file.readExactly(p + kFixedHeader + extension, sizes, 4, "file ends inside the Pi header");
  const int64_t width = be16(sizes), height = be16(sizes + 2);
  const int colours = 1 << bitsPerPixel;
  const uint64_t paletteStart = p + kFixedHeader + extension + 4;
  const uint64_t dataStart = paletteStart + (hasPalette ? 3 * colours : 0);
  uint8_t palette[256 * 3];
  if (hasPalette) {
    file.readExactly(paletteStart, palette, 3 * colours, "file ends inside the Pi palette");
  }
  if (width == 0 || height == 0) {
    throw ConvertError("damaged Pi file: the picture has no pixels (width or height 0)");
  }

  // n / m is a pixel's height over its width: repeat rows for tall pixels,
  // columns for wide ones.
  int rowRepeat = 1, columnRepeat = 1;
  if (aspectN != 0 && aspectM != 0 && aspectN != aspectM) {
    if (aspectN % aspectM == 0) {
      rowRepeat = aspectN / aspectM;
    } else if (aspectM % aspectN == 0) {
      columnRepeat = aspectM / aspectN;
    } else {
      char text[96];
      std::snprintf(text, sizeof text,
                    "pixel aspect %d:%d is not a whole ratio; the picture keeps square pixels",
                    aspectN, aspectM);
      warn(text);
    }
  }
  checkPictureSize(width * columnRepeat, height * rowRepeat);
  if (width > kMaxMagPiSide || height > kMaxMagPiSide || width * height > kMaxMagPiStoredPixels) {
    char reason[128];
    std::snprintf(reason, sizeof reason,
                  "Pi picture of %lld x %lld pixels is larger than this converter reads (8192 x "
                  "8192, 16 Mi pixels)",
                  static_cast<long long>(width), static_cast<long long>(height));
    throw ConvertError(reason);
  }

  RasterInfo info;
  info.width = static_cast<int32_t>(width * columnRepeat);
  info.height = static_cast<int32_t>(height * rowRepeat);
  info.format = PixelFormat::kIndexed;
  if (hasPalette) {
    const uint8_t* rgb = palette;
    for (int i = 0; i < 3 * colours; ++i) {
      // 16-colour levels live in the high nibble.
      info.palette[i] = colours == 256 ? rgb[i] : static_cast<uint8_t>((rgb[i] >> 4) * 17);
    }
  } else if (colours == 16) {
    // Blue bit 0, red bit 1, green bit 2; bit 3 picks full or half level.
    for (int i = 0; i < 16; ++i) {
      const uint8_t level = i < 8 ? 0x77 : 0xFF;
      info.palette[3 * i] = (i & 2) ? level : 0;
      info.palette[3 * i + 1] = (i & 4) ? level : 0;
      info.palette[3 * i + 2] = (i & 1) ? level : 0;
    }
  } else {
    // Index bits GGGRRRBB.
    for (int i = 0; i < 256; ++i) {
      info.palette[3 * i] = static_cast<uint8_t>(((i >> 2) & 7) * 0x20);
      info.palette[3 * i + 1] = static_cast<uint8_t>((i >> 5) * 0x20);
      info.palette[3 * i + 2] = static_cast<uint8_t>((i & 3) * 0x40);
    }
  }

  const int64_t total = width * height;
  std::vector<uint8_t> out(std::max<int64_t>(total, 2), 0);
  BitReader bits(file, dataStart);
  decode(bits, colours, width, total, out.data());

  std::vector<uint8_t> widened(columnRepeat > 1 ? info.width : 0);
  sink.begin(info);
  for (int64_t y = 0; y < height; ++y) {
    const uint8_t* row = out.data() + y * width;
    if (columnRepeat > 1) {
      for (int64_t x = 0; x < width; ++x) {
        std::fill_n(widened.data() + x * columnRepeat, columnRepeat, row[x]);
      }
      row = widened.data();
    }
    for (int r = 0; r < rowRepeat; ++r) sink.row(row);
  }
  sink.end();
}

}  // namespace kantero::convert
