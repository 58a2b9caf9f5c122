// SPDX-License-Identifier: Apache-2.0
#include "printer/pack_bits.h"

#include <cstring>

namespace kantero {
namespace {

constexpr int kMaxPacket = 127;

// Writes count bytes from source as literal packets of at most 127 bytes.
uint8_t* putLiterals(const uint8_t* source, int count, uint8_t* out) {
  while (count > 0) {
    int piece = count > kMaxPacket ? kMaxPacket : count;
    *out++ = static_cast<uint8_t>(piece - 1);
    std::memcpy(out, source, static_cast<size_t>(piece));
    out += piece;
    source += piece;
    count -= piece;
  }
  return out;
}

// Writes a run of `length` copies of b as repeat packets of 127 copies and
// one last packet of 1 to 127.
uint8_t* putRun(uint8_t b, int length, uint8_t* out) {
  while (length > kMaxPacket) {
    *out++ = 0x82;
    *out++ = b;
    length -= kMaxPacket;
  }
  *out++ = static_cast<uint8_t>(1 - length);
  *out++ = b;
  return out;
}

}  // namespace

int packRow(const uint8_t* source, int count, uint8_t* destination) {
  uint8_t* out = destination;
  int literalStart = 0;
  int i = 0;
  // Only positions with two more bytes behind them can start a run.
  while (i + 2 < count) {
    uint8_t b = source[i];
    if (source[i + 1] != b) {
      i += 1;
      continue;
    }
    if (source[i + 2] != b) {
      i += 2;
      continue;
    }
    out = putLiterals(source + literalStart, i - literalStart, out);
    int end = i + 3;
    while (end < count && source[end] == b) ++end;
    out = putRun(b, end - i, out);
    i = literalStart = end;
  }
  out = putLiterals(source + literalStart, count - literalStart, out);
  return static_cast<int>(out - destination);
}

}  // namespace kantero
