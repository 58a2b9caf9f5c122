// SPDX-License-Identifier: Apache-2.0
// The pieces of the BMP reader, shared by its source files (rd_bmp*.cpp).
// Nothing outside the BMP reader includes this header; the reader's public
// contract is readBmp() in raster.h.
//
// The reader works in three steps:
//   1. readBmpLayout() reads and checks the file header, the info header, the
//      bit-field masks and the palette, and checks that the file can hold the
//      pixel data it claims. It allocates nothing that grows with the picture.
//   2. For uncompressed pictures, BmpRowConverter turns one stored row into one
//      sink row; readBmp() reads the stored rows by position, top row first.
//   3. For RLE4 and RLE8 pictures, BmpRleDecoder decodes the data a band of
//      rows at a time, top band first, after one pass that checks it and
//      notes where each band begins.
// Every step throws ConvertError with a short English reason on anything it
// cannot read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "convert/picture_file.h"
#include "convert/raster.h"

namespace kantero::convert {

enum class BmpCompression : uint8_t {
  kNone,       // rows of packed pixels; 16 and 32 bits use the default fields
  kBitFields,  // 16, 24 or 32 bits per pixel split by explicit masks
  kRle8,
  kRle4,
};

// One colour or alpha field of a bit-field pixel: the mask, where it starts
// and how many bits it has (0 when the field is absent).
struct BmpField {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
};

// Everything readBmpLayout() learns from the headers.
struct BmpLayout {
  int32_t width = 0;
  int32_t height = 0;  // always positive; topDown tells the row order
  bool topDown = false;
  int bitsPerPixel = 0;
  BmpCompression compression = BmpCompression::kNone;

  // Pixel data: where it starts, the stored size of one row (padded to
  // 4 bytes) and the bytes of a row that hold pixels. Unused for RLE.
  uint64_t pixelOffset = 0;
  uint64_t rowBytes = 0;
  uint64_t usedRowBytes = 0;

  // 16, 24 and 32 bits per pixel: the red, green, blue and alpha fields.
  // alpha.bits is 0 unless the file says its alpha is meant to be used.
  BmpField red, green, blue, alpha;

  // 1, 2, 4 and 8 bits per pixel: the colours the file defines (1..256), as
  // R, G, B triples; entries from paletteCount on are 0.
  int paletteCount = 0;
  uint8_t palette[256 * 3] = {};
};

// Reads and checks the headers, masks and palette of the BMP file. Refuses
// (ConvertError) anything that is not a single BMP picture, any header field
// that is invalid or contradicts the file (a size or offset past its end, an
// absurd palette size), picture sizes checkPictureSize() refuses (limits.h),
// compressions this reader does not decode (embedded JPEG or PNG, OS/2
// Huffman 1D, OS/2 RLE24, 64 bits per pixel), and an uncompressed picture
// whose file ends inside the pixel data.
BmpLayout readBmpLayout(const PictureFile& file);

// Turns stored rows of an uncompressed picture into sink rows: palette
// pictures into indices, the others into R, G, B (alpha composited over
// white). Holds lookup tables only; no allocation per row.
class BmpRowConverter {
 public:
  explicit BmpRowConverter(const BmpLayout& layout);

  // stored: layout.usedRowBytes bytes of one stored row. out: width pixels of
  // 1 byte (palette pictures) or 3 bytes (the others). Throws ConvertError
  // when a pixel's index lies beyond the palette.
  void convert(const uint8_t* stored, uint8_t* out) const;

 private:
  struct FieldTable {
    BmpField field;
    uint8_t scaled[65536];  // field value to 0..255, for fields up to 16 bits
  };
  uint8_t scaleField(const FieldTable& table, uint32_t pixel) const;
  void convertIndexed(const uint8_t* stored, uint8_t* out) const;
  void convertFields(const uint8_t* stored, uint8_t* out) const;

  const BmpLayout& layout_;
  FieldTable red_, green_, blue_, alpha_;
};

// Decodes the RLE4 or RLE8 data of a picture a band of stored rows at a
// time, so that what it holds does not grow with the size the header claims.
// The data stores the bottom row first, and a row can only be found by
// decoding everything in front of it; so scan() goes through all of it once,
// checking it and noting where each band's data begins, and decodeBand()
// then decodes any one band from there. A band is bandRows() stored rows of
// width bytes, one index per pixel.
class BmpRleDecoder {
 public:
  // file and layout must outlive the decoder.
  BmpRleDecoder(const PictureFile& file, const BmpLayout& layout);

  int32_t bandRows() const { return bandRows_; }
  int32_t bandCount() const { return static_cast<int32_t>(bandStarts_.size()); }

  // Reads the whole data once. Returns true when at least one pixel is left
  // undefined (skipped by a delta or an early end of line or of the bitmap).
  // Refuses data that runs past the end of a row or of the picture, a delta
  // that leaves the picture, indices beyond the palette, and data that ends
  // before its end-of-bitmap code while rows are still missing.
  bool scan();

  // After scan(): decodes band (0 holds the bottom rows) into rows, stored
  // order, rows of width bytes for every stored row of the band. Pixels the
  // data leaves undefined keep whatever the caller wrote there before.
  // Throws as scan() does when the file has changed since.
  void decodeBand(int32_t band, uint8_t* rows);

  // Where decoding stood when a code began: its offset in the file and the
  // position in the picture (stored row y, 0 the bottom one).
  struct State {
    uint64_t offset = 0;
    int64_t x = 0;
    int64_t y = 0;
  };

 private:
  const PictureFile& file_;
  const BmpLayout& layout_;
  int32_t bandRows_;
  // Per band, where the first code that writes into it begins; none when no
  // code does (the band is wholly undefined).
  std::vector<std::optional<State>> bandStarts_;
};

}  // namespace kantero::convert
