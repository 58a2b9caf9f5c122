// SPDX-License-Identifier: Apache-2.0
// Reading and checking the headers, masks and palette of a BMP file
// (readBmpLayout in rd_bmp_parts.h).
//
// A BMP file starts with a 14-byte file header ("BM", file size, two reserved
// words, offset of the pixel data), then an info header whose first 4 bytes
// give its size. The size tells the kind:
//   12          OS/2 1.x core header: 16-bit width and height, always
//               bottom-up, palette entries of 3 bytes (B, G, R);
//   40, 52, 56, 108, 124
//               Windows info header and its V2, V3, V4 and V5 extensions:
//               signed width and height (negative height: top-down rows),
//               compression, image size, densities, palette size, and from
//               52 bytes on the bit-field masks (alpha from 56);
//   16..64 (others)
//               OS/2 2.x header, which may stop after any field; the fields
//               it leaves out are 0. Compression 3 and 4 mean Huffman 1D and
//               RLE24 there, not bit fields and JPEG.
// Palette entries after the larger headers are 4 bytes (B, G, R, unused).
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/byte_order.h"
#include "convert/rd_bmp_parts.h"

namespace kantero::convert {
namespace {

constexpr int kFileHeaderBytes = 14;
constexpr int kMaxInfoHeaderBytes = 124;

// Two non-zero densities further apart than this factor describe no real
// device; such a header is taken as damaged.
constexpr int64_t kMaxDensityRatio = 1000;

enum class HeaderKind : uint8_t { kCore, kWindows, kOs2 };

uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
int32_t i32(const uint8_t* p) { return static_cast<int32_t>(readLittle32(p)); }

[[noreturn]] void refuse(const std::string& reason) { throw ConvertError(reason); }

std::string hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

void checkSignature(const uint8_t* fileHeader, uint64_t fileSize) {
  if (fileSize < 2) refuse("not a BMP file");
  char a = static_cast<char>(fileHeader[0]), b = static_cast<char>(fileHeader[1]);
  if (a == 'B' && b == 'M') return;
  if (a == 'B' && b == 'A') refuse("an OS/2 bitmap array, not a single BMP picture");
  if ((a == 'C' && (b == 'I' || b == 'P')) || (a == 'I' && b == 'C') || (a == 'P' && b == 'T')) {
    refuse("an OS/2 icon or pointer, not a BMP picture");
  }
  refuse("not a BMP file");
}

HeaderKind headerKind(uint32_t size) {
  switch (size) {
    case 12: return HeaderKind::kCore;
    case 40:
    case 52:
    case 56:
    case 108:
    case 124: return HeaderKind::kWindows;
    default:
      if (size >= 16 && size <= 64) return HeaderKind::kOs2;
      refuse("unknown info header size " + std::to_string(size));
  }
}

bool validDepth(int bits) {
  return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Settles the compression from the raw field; refuses what this reader
// cannot decode, naming it.
BmpCompression compressionOf(uint32_t raw, HeaderKind kind, int bits) {
  bool os2 = kind == HeaderKind::kOs2;
  // A 40-byte header is shared by Windows and OS/2 2.x; the depth tells which
  // of the two meanings of compression 3 and 4 the writer had in mind.
  if (raw == 3 && (os2 || bits == 1)) refuse("OS/2 Huffman 1D compression cannot be read");
  if (raw == 4 && (os2 || bits == 24)) refuse("OS/2 RLE24 compression cannot be read");
  if (raw == 4) refuse("BMP with an embedded JPEG picture cannot be read");
  if (raw == 5) refuse("BMP with an embedded PNG picture cannot be read");
  if (bits == 64) refuse("64 bits per pixel cannot be read");
  if (!validDepth(bits)) refuse("bits-per-pixel field " + std::to_string(bits) + " is not valid");
  switch (raw) {
    case 0: return BmpCompression::kNone;
    case 1:
      if (bits != 8) refuse("RLE8 compression with " + std::to_string(bits) + " bits per pixel");
      return BmpCompression::kRle8;
    case 2:
      if (bits != 4) refuse("RLE4 compression with " + std::to_string(bits) + " bits per pixel");
      return BmpCompression::kRle4;
    case 3:
    case 6:
      if (bits < 16) {
        refuse("bit-field compression with " + std::to_string(bits) + " bits per pixel");
      }
      return BmpCompression::kBitFields;
    default: refuse("unknown compression method " + std::to_string(raw));
  }
}

// Fills in a field from its mask; refuses a mask with gaps or one that does
// not fit the pixel.
BmpField fieldOf(uint32_t mask, int bitsPerPixel, const char* name) {
  BmpField field;
  if (mask == 0) return field;
  if (bitsPerPixel < 32 && (mask >> bitsPerPixel) != 0) {
    refuse(std::string("the ") + name + " bit-field mask " + hex(mask) + " does not fit in " +
           std::to_string(bitsPerPixel) + " bits");
  }
  field.mask = mask;
  field.shift = std::countr_zero(mask);
  field.bits = std::popcount(mask);
  uint32_t run = mask >> field.shift;
  if ((run & (run + 1)) != 0) {
    refuse(std::string("the ") + name + " bit-field mask " + hex(mask) + " has gaps");
  }
  return field;
}

void setDefaultFields(BmpLayout& layout) {
  if (layout.bitsPerPixel == 16) {  // 5 bits each, the top bit unused
    layout.red = fieldOf(0x7C00, 16, "red");
    layout.green = fieldOf(0x03E0, 16, "green");
    layout.blue = fieldOf(0x001F, 16, "blue");
  } else if (layout.bitsPerPixel == 32) {  // B, G, R bytes, the top byte unused
    layout.red = fieldOf(0x00FF0000, 32, "red");
    layout.green = fieldOf(0x0000FF00, 32, "green");
    layout.blue = fieldOf(0x000000FF, 32, "blue");
  }
}

void setMaskedFields(BmpLayout& layout, const uint32_t masks[4], bool useAlpha) {
  int bits = layout.bitsPerPixel;
  layout.red = fieldOf(masks[0], bits, "red");
  layout.green = fieldOf(masks[1], bits, "green");
  layout.blue = fieldOf(masks[2], bits, "blue");
  if (useAlpha) layout.alpha = fieldOf(masks[3], bits, "alpha");
  const char* empty = layout.red.bits == 0     ? "red"
                      : layout.green.bits == 0 ? "green"
                      : layout.blue.bits == 0  ? "blue"
                                               : nullptr;
  if (empty) refuse(std::string("the ") + empty + " bit-field mask is empty");
  uint32_t r = layout.red.mask, g = layout.green.mask, b = layout.blue.mask, a = layout.alpha.mask;
  if ((r & g) || (r & b) || (g & b) || ((r | g | b) & a)) refuse("the bit-field masks overlap");
}

void checkDensities(int32_t x, int32_t y) {
  if (x <= 0 || y <= 0) return;
  int64_t wide = std::max(x, y), narrow = std::min(x, y);
  if (wide / narrow >= kMaxDensityRatio) {
    refuse("the pixels-per-metre fields are nonsensical (" + std::to_string(x) + " by " +
           std::to_string(y) + ")");
  }
}

}  // namespace

BmpLayout readBmpLayout(const PictureFile& file) {
  const uint64_t fileSize = file.size();
  uint8_t fileHeader[kFileHeaderBytes + 4] = {};
  file.readSome(0, fileHeader, sizeof fileHeader);
  checkSignature(fileHeader, fileSize);
  if (fileSize < sizeof fileHeader) refuse("file ends inside the header");

  // A file shorter than its own header says has been cut short; what is
  // missing cannot be told from what is there.
  uint32_t declaredSize = readLittle32(fileHeader + 2);
  if (declaredSize > fileSize) {
    refuse("file is shorter than its header says (" + std::to_string(fileSize) + " of " +
           std::to_string(declaredSize) + " bytes)");
  }
  const uint64_t pixelOffset = readLittle32(fileHeader + 10);
  const uint32_t infoSize = readLittle32(fileHeader + 14);
  const HeaderKind kind = headerKind(infoSize);

  // Fields beyond the end of a short OS/2 2.x header read as 0.
  uint8_t info[kMaxInfoHeaderBytes] = {};
  file.readExactly(kFileHeaderBytes, info, infoSize, "file ends inside the header");

  BmpLayout layout;
  int64_t width, height;
  uint32_t planes, rawCompression = 0, imageSize = 0, paletteSize = 0;
  if (kind == HeaderKind::kCore) {
    width = u16(info + 4);
    height = u16(info + 6);
    planes = u16(info + 8);
    layout.bitsPerPixel = u16(info + 10);
  } else {
    width = i32(info + 4);
    height = i32(info + 8);
    planes = u16(info + 12);
    layout.bitsPerPixel = u16(info + 14);
    rawCompression = readLittle32(info + 16);
    imageSize = readLittle32(info + 20);
    checkDensities(i32(info + 24), i32(info + 28));
    paletteSize = readLittle32(info + 32);
  }
  if (planes != 1) refuse("planes field is " + std::to_string(planes) + ", not 1");
  if (width < 1) refuse("width " + std::to_string(width) + " is not positive");
  if (height == 0) refuse("height is 0");
  layout.topDown = height < 0;
  if (height < 0) height = -height;  // int64: even -2^31 turns positive
  checkPictureSize(width, height);
  layout.width = static_cast<int32_t>(width);
  layout.height = static_cast<int32_t>(height);
  layout.compression = compressionOf(rawCompression, kind, layout.bitsPerPixel);
  const bool rle =
      layout.compression == BmpCompression::kRle4 || layout.compression == BmpCompression::kRle8;
  if (rle && layout.topDown) refuse("RLE compression with top-down rows is not allowed");

  // Bit-field masks: inside the header from 52 bytes on (alpha from 56),
  // else right after a 40-byte header (three, or four with compression 6).
  uint64_t afterHeader = kFileHeaderBytes + infoSize;
  if (layout.compression == BmpCompression::kBitFields) {
    bool alphaBitFields = rawCompression == 6;
    int wanted = alphaBitFields ? 4 : 3;
    int inHeader = infoSize >= 56 ? 4 : infoSize >= 52 ? 3 : 0;
    uint32_t masks[4] = {};
    for (int i = 0; i < inHeader; ++i) masks[i] = readLittle32(info + 40 + 4 * i);
    for (int i = inHeader; i < wanted; ++i) {
      uint8_t mask[4];
      file.readExactly(afterHeader, mask, 4, "file ends inside the bit-field masks");
      masks[i] = readLittle32(mask);
      afterHeader += 4;
    }
    // An alpha mask counts when the header carries one (V3 and later) or the
    // compression says so; a 40-byte bit-field header has no alpha.
    setMaskedFields(layout, masks, alphaBitFields || inHeader == 4);
  } else {
    setDefaultFields(layout);
  }

  if (pixelOffset < afterHeader) {
    refuse("pixel data offset " + std::to_string(pixelOffset) + " points inside the header");
  }
  if (pixelOffset >= fileSize) refuse("pixel data offset lies past the end of the file");
  if (imageSize != 0 && pixelOffset + imageSize > fileSize) {
    refuse("image-size field claims " + std::to_string(imageSize) +
           " bytes of pixel data, more than the file holds");
  }
  layout.pixelOffset = pixelOffset;

  // The palette: as many entries as the header names (all the depth allows
  // when it names none), no more than the depth can use, and only those that
  // lie before the pixel data. A named size the file cannot hold is damage.
  if (layout.bitsPerPixel <= 8) {
    const uint64_t entryBytes = kind == HeaderKind::kCore ? 3 : 4;
    const uint64_t depthColours = uint64_t{1} << layout.bitsPerPixel;
    const uint64_t claimed = paletteSize != 0 ? paletteSize : depthColours;
    if (paletteSize != 0 && paletteSize > (fileSize - afterHeader) / entryBytes) {
      refuse("palette-size field claims " + std::to_string(paletteSize) +
             " colours, more than the file holds");
    }
    uint64_t count = std::min({claimed, depthColours, (pixelOffset - afterHeader) / entryBytes});
    if (count == 0) refuse("palette picture without a palette");
    uint8_t entries[256 * 4];
    file.readExactly(afterHeader, entries, count * entryBytes, "file ends inside the palette");
    for (uint64_t i = 0; i < count; ++i) {
      const uint8_t* entry = entries + i * entryBytes;
      layout.palette[3 * i] = entry[2];
      layout.palette[3 * i + 1] = entry[1];
      layout.palette[3 * i + 2] = entry[0];
    }
    layout.paletteCount = static_cast<int>(count);
  }

  if (!rle) {
    // Rows are padded to 4 bytes; the last stored row may lack its padding.
    uint64_t rowBits = static_cast<uint64_t>(width) * static_cast<uint64_t>(layout.bitsPerPixel);
    layout.rowBytes = (rowBits + 31) / 32 * 4;
    layout.usedRowBytes = (rowBits + 7) / 8;
    uint64_t end =
        pixelOffset + layout.rowBytes * static_cast<uint64_t>(height - 1) + layout.usedRowBytes;
    if (end > fileSize) refuse("file ends inside the pixel data");
  }
  return layout;
}

}  // namespace kantero::convert
