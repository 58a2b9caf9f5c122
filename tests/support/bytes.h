// SPDX-License-Identifier: Apache-2.0
// Byte strings as the tests build and compare them: picture files, printer
// streams and screens are all bytes, held in std::string where they are
// files or output and in Bytes where they are rows of pixels or dots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kantero::testing {

using Bytes = std::vector<uint8_t>;

inline std::string bytesOf(const Bytes& b) { return std::string(b.begin(), b.end()); }

// A 16-bit value, low byte first, as KNP headers and printer commands carry it.
inline std::string le16(int v) {
  std::string s(2, '\0');
  s[0] = static_cast<char>(v & 0xFF);
  s[1] = static_cast<char>((v >> 8) & 0xFF);
  return s;
}

inline bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace kantero::testing
