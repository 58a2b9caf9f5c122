// SPDX-License-Identifier: Apache-2.0
// Numbers stored as bytes: two-byte ones low byte first, as the KNP header
// and the printer's command parameters hold them, and the four-byte ones of
// the picture formats in either order.
#pragma once

#include <cstdint>

namespace kantero {

inline int16_t readLittle16(const uint8_t* at) {
  return static_cast<int16_t>(at[0] | (at[1] << 8));
}

inline uint32_t readLittle32(const uint8_t* at) {
  return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

inline uint32_t readBig32(const uint8_t* at) {
  return uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8 | uint32_t{at[3]};
}

// The low 16 bits of value, low byte first.
inline void putLittle16(uint8_t* at, int32_t value) {
  at[0] = static_cast<uint8_t>(value & 0xFF);
  at[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

}  // namespace kantero
