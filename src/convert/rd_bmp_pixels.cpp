// SPDX-License-Identifier: Apache-2.0
// Turning stored rows of an uncompressed BMP picture into sink rows
// (BmpRowConverter in rd_bmp_parts.h).
//
// Palette pictures (1, 2, 4 and 8 bits per pixel) pack their indices from the
// most significant bit of each byte. 16- and 32-bit pixels are little-endian
// words split by bit-field masks (by default 5-5-5 and 8-8-8 with the top
// bits unused). Every field is scaled so that 0 is none and its largest value
// is full intensity, whatever its width: a field of more than 8 bits as
// value * 255 / (2^n - 1), rounded; a narrower one by repeating its bits from
// the top (5 bits abcde become abcdeabc), which is within 1 of the rounded
// quotient, equal to it up to 4 bits, and what the usual decoders show for
// 5-5-5 and 5-6-5 pictures.
// 24-bit pixels without masks are the bytes B, G, R. An alpha field, where the
// file has one, is composited over white paper:
// out = (c * a + 255 * (255 - a) + 127) / 255.
#include <string>

#include "convert/rd_bmp_parts.h"

namespace kantero::convert {
namespace {

constexpr int kTableBits = 16;

uint32_t little32(const uint8_t* p, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
  return value;
}

uint8_t overWhite(uint32_t colour, uint32_t alpha) {
  return static_cast<uint8_t>((colour * alpha + 255 * (255 - alpha) + 127) / 255);
}

[[noreturn]] void refuseIndex(int index, int paletteCount) {
  throw ConvertError("pixel index " + std::to_string(index) + " lies beyond the palette of " +
                     std::to_string(paletteCount) + " colours");
}

}  // namespace

BmpRowConverter::BmpRowConverter(const BmpLayout& layout) : layout_(layout) {
  FieldTable* tables[] = {&red_, &green_, &blue_, &alpha_};
  const BmpField* fields[] = {&layout.red, &layout.green, &layout.blue, &layout.alpha};
  for (int i = 0; i < 4; ++i) {
    FieldTable& table = *tables[i];
    table.field = *fields[i];
    int bits = table.field.bits;
    if (bits == 0 || bits > kTableBits) continue;
    uint32_t largest = (uint32_t{1} << bits) - 1;
    for (uint32_t value = 0; value <= largest; ++value) {
      if (bits > 8) {
        table.scaled[value] = static_cast<uint8_t>((value * 255 + largest / 2) / largest);
        continue;
      }
      uint32_t repeated = 0;
      int filled = 0;
      for (; filled < 8; filled += bits) repeated = repeated << bits | value;
      table.scaled[value] = static_cast<uint8_t>(repeated >> (filled - 8));
    }
  }
}

uint8_t BmpRowConverter::scaleField(const FieldTable& table, uint32_t pixel) const {
  uint32_t value = (pixel & table.field.mask) >> table.field.shift;
  if (table.field.bits <= kTableBits) return table.scaled[value];
  uint64_t largest = (uint64_t{1} << table.field.bits) - 1;
  return static_cast<uint8_t>((value * uint64_t{255} + largest / 2) / largest);
}

void BmpRowConverter::convert(const uint8_t* stored, uint8_t* out) const {
  if (layout_.bitsPerPixel <= 8) {
    convertIndexed(stored, out);
  } else {
    convertFields(stored, out);
  }
}

void BmpRowConverter::convertIndexed(const uint8_t* stored, uint8_t* out) const {
  const int32_t width = layout_.width;
  const int count = layout_.paletteCount;
  const int bits = layout_.bitsPerPixel;
  if (bits == 8) {
    for (int32_t x = 0; x < width; ++x) {
      uint8_t index = stored[x];
      if (index >= count) refuseIndex(index, count);
      out[x] = index;
    }
    return;
  }
  const int perByte = 8 / bits;
  const unsigned valueMask = (1u << bits) - 1;
  for (int32_t x = 0; x < width; ++x) {
    int slot = x % perByte;
    uint8_t index =
        static_cast<uint8_t>(stored[x / perByte] >> (8 - bits * (slot + 1)) & valueMask);
    if (index >= count) refuseIndex(index, count);
    out[x] = index;
  }
}

void BmpRowConverter::convertFields(const uint8_t* stored, uint8_t* out) const {
  const int32_t width = layout_.width;
  if (layout_.bitsPerPixel == 24 && layout_.red.bits == 0) {
    for (int32_t x = 0; x < width; ++x, stored += 3, out += 3) {
      out[0] = stored[2];
      out[1] = stored[1];
      out[2] = stored[0];
    }
    return;
  }
  const int bytes = layout_.bitsPerPixel / 8;
  const bool alpha = alpha_.field.bits != 0;
  for (int32_t x = 0; x < width; ++x, stored += bytes, out += 3) {
    uint32_t pixel = little32(stored, bytes);
    uint8_t r = scaleField(red_, pixel), g = scaleField(green_, pixel),
            b = scaleField(blue_, pixel);
    if (alpha) {
      uint8_t a = scaleField(alpha_, pixel);
      r = overWhite(r, a);
      g = overWhite(g, a);
      b = overWhite(b, a);
    }
    out[0] = r;
    out[1] = g;
    out[2] = b;
  }
}

}  // namespace kantero::convert
