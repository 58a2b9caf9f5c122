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
//   3. For RLE4 and RLE8 pictures, decodeBmpRle() unpacks the whole picture
//      into one byte per pixel, since its rows are stored bottom row first and
//      can only be found by decoding everything in front of them.
// Every step throws ConvertError with a short English reason on anything it
// cannot read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "convert/raster.h"

namespace kantero::convert {

// Random-access reads of one open regular file. Every read is bounded by the
// file's size as measured when it was opened.
class BmpFile {
 public:
  // Opens path for reading; throws ConvertError when it cannot be opened or is
  // not a regular file.
  explicit BmpFile(const char* path);
  ~BmpFile();
  BmpFile(const BmpFile&) = delete;
  BmpFile& operator=(const BmpFile&) = delete;

  uint64_t size() const { return size_; }

  // Reads up to length bytes at offset into `into` and returns how many it
  // read: fewer than length only where the file ends. Throws ConvertError on
  // a read error.
  size_t readSome(uint64_t offset, void* into, size_t length) const;

  // Reads exactly length bytes at offset; throws ConvertError(whenShort) when
  // the file ends before.
  void readExactly(uint64_t offset, void* into, size_t length, const char* whenShort) const;

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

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
// absurd palette size), picture sizes checkPictureSize() refuses, compressions
// this reader does not decode (embedded JPEG or PNG, OS/2 Huffman 1D, OS/2
// RLE24, 64 bits per pixel), and an uncompressed picture whose file ends
// inside the pixel data.
BmpLayout readBmpLayout(const BmpFile& file);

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

// Decodes the RLE4 or RLE8 data of the picture into `indices`, width x height
// bytes, stored order (the bottom row first). Pixels the data leaves
// undefined (skipped by a delta or an early end of line or of the bitmap)
// keep whatever the caller wrote there before. Returns true when at least one pixel was left
// undefined. Refuses data that runs past the end of a row or of the picture, a delta that leaves
// the picture, indices beyond the palette, and data that ends before its end-of-bitmap code while
// rows are still missing.
bool decodeBmpRle(const BmpFile& file, const BmpLayout& layout, uint8_t* indices);

}  // namespace kantero::convert
