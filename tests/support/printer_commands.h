// SPDX-License-Identifier: Apache-2.0
// The printer's commands as bytes (doc/printer-stream.md), for the tests
// that build the stream a run must send: every command is ESC and a fixed
// tail, two-byte values low byte first.
#pragma once

#include <string>

#include "support/bytes.h"
#include "support/reference_halftone.h"

namespace kantero::testing {

inline const std::string kReset = "\x1b\x40";
inline const std::string kEject = "\x1b\x19\x52";
inline const std::string kCompression = std::string("\x1b\x5f\x4d\x02", 4);
inline const std::string kLineEnd = "\x1b\x5f\x43";

inline std::string verticalOffset(int rows) { return "\x1b\x5f\x59" + le16(rows); }

// The horizontal offset and the second command that always follows it.
inline std::string horizontalOffset(int dots) {
  return "\x1b\x5f\x24" + le16(dots) + std::string("\x1b\x5f\x41\x01", 4);
}

inline std::string dataCommand(const std::string& data) {
  return "\x1b\x5f\x57" + le16(static_cast<int>(data.size())) + data;
}

// One row of a picture page: the offset when it is not 0, compression
// mode, the packed dots and the line command.
inline std::string rasterLine(int offsetX, const Bytes& dots) {
  return (offsetX > 0 ? horizontalOffset(offsetX) : "") + kCompression +
         dataCommand(packBits(dots)) + kLineEnd;
}

// One row of plain (unpacked) dots, as the test pages send them.
inline std::string plainRow(const Bytes& dots) { return dataCommand(bytesOf(dots)) + kLineEnd; }

}  // namespace kantero::testing
