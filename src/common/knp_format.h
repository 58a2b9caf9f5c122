// SPDX-License-Identifier: Apache-2.0
// The KNP picture file: the facts that its writers (the converters) and its
// reader (kantero) share. doc/knp-format.md describes the format in prose.
//
// A file is a 12-byte header ("ZORVIK", then width, height and pixel kind as
// signed 16-bit little-endian numbers), the 768-byte palette (red, green,
// blue per entry) for a palette picture, and the rows, top first, one byte
// per pixel, no padding.
#pragma once

#include <cstdint>
#include <cstring>

#include "common/byte_order.h"

namespace kantero {

constexpr char kKnpMagic[6] = {'Z', 'O', 'R', 'V', 'I', 'K'};
constexpr int kKnpHeaderBytes = 12;
constexpr int kKnpPaletteBytes = 256 * 3;

// The pixel kind of the header: what one pixel byte means.
enum KnpPixelKind : int16_t {
  kKnpPalettePicture = 0,  // an index into the palette
  kKnpGreyPicture = 8,     // a grey value, 0 black .. 255 white
};

// The largest picture a KNP file holds: a row must fit kantero's 24576-byte
// row buffer, and the height is a signed 16-bit number.
constexpr int32_t kKnpMaxWidth = 24576;
constexpr int32_t kKnpMaxHeight = 32767;

// True when a picture of that size fits a KNP picture file.
constexpr bool fitsKnp(int64_t width, int64_t height) {
  return width >= 1 && height >= 1 && width <= kKnpMaxWidth && height <= kKnpMaxHeight;
}

// The header as numbers. Width and height are as stored: a reader must
// still check them.
struct KnpHeader {
  int16_t width = 0;
  int16_t height = 0;
  int16_t pixelKind = 0;
};

// Writes the 12 header bytes for the size and pixel kind.
inline void encodeKnpHeader(int32_t width, int32_t height, int16_t pixelKind,
                            uint8_t (&bytes)[kKnpHeaderBytes]) {
  std::memcpy(bytes, kKnpMagic, sizeof kKnpMagic);
  putLittle16(bytes + 6, width);
  putLittle16(bytes + 8, height);
  putLittle16(bytes + 10, pixelKind);
}

// True when the bytes start with the magic.
inline bool hasKnpMagic(const uint8_t (&bytes)[kKnpHeaderBytes]) {
  return std::memcmp(bytes, kKnpMagic, sizeof kKnpMagic) == 0;
}

// The three numbers of the header bytes, whatever they hold.
inline KnpHeader decodeKnpHeader(const uint8_t (&bytes)[kKnpHeaderBytes]) {
  return {readLittle16(bytes + 6), readLittle16(bytes + 8), readLittle16(bytes + 10)};
}

}  // namespace kantero
