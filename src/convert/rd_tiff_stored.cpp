// SPDX-License-Identifier: Apache-2.0
// A tag of a TIFF file's first directory as stored (rd_tiff_stored.h).
#include "convert/rd_tiff_stored.h"

#include <unistd.h>

#include <cerrno>

namespace kantero::convert {
namespace {

// Reads exactly length bytes at offset; false when the file is shorter.
bool readAt(int fd, uint64_t offset, uint8_t* into, size_t length) {
  size_t done = 0;
  while (done < length) {
    const ssize_t got = ::pread(fd, into + done, length - done, off_t(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += size_t(got);
  }
  return true;
}

class Order {
 public:
  explicit Order(bool bigEndian) : bigEndian_(bigEndian) {}
  uint64_t value(const uint8_t* p, int bytes) const {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) {
      v = v << 8 | p[bigEndian_ ? i : bytes - 1 - i];
    }
    return v;
  }

 private:
  bool bigEndian_;
};

}  // namespace

StoredTag storedTag(int fd, uint16_t tag) {
  StoredTag result;
  uint8_t header[16];
  if (!readAt(fd, 0, header, 8)) return result;
  bool bigEndian;
  if (header[0] == 'I' && header[1] == 'I') {
    bigEndian = false;
  } else if (header[0] == 'M' && header[1] == 'M') {
    bigEndian = true;
  } else {
    return result;
  }
  const Order order(bigEndian);
  const uint64_t version = order.value(header + 2, 2);
  const bool big = version == 43;
  if (version != 42 && !big) return result;
  if (big && !readAt(fd, 0, header, 16)) return result;
  // Classic: 2-byte entry count, 12-byte entries with a 4-byte count and
  // value. BigTIFF: 8-byte entry count, 20-byte entries with 8-byte ones.
  const uint64_t directory = big ? order.value(header + 8, 8) : order.value(header + 4, 4);
  const int countBytes = big ? 8 : 2;
  const int fieldBytes = big ? 8 : 4;
  const size_t entryBytes = size_t(4 + 2 * fieldBytes);
  uint8_t number[8];
  if (!readAt(fd, directory, number, size_t(countBytes))) return result;
  const uint64_t entries = order.value(number, countBytes);
  uint8_t entry[20];
  for (uint64_t i = 0; i < entries && i < 65536; ++i) {
    if (!readAt(fd, directory + uint64_t(countBytes) + i * entryBytes, entry, entryBytes)) break;
    if (order.value(entry, 2) != tag) continue;
    result.found = true;
    result.type = uint16_t(order.value(entry + 2, 2));
    result.count = order.value(entry + 4, fieldBytes);
    const uint8_t* field = entry + 4 + fieldBytes;
    int size = 0;
    switch (result.type) {
      case 1: size = 1; break;   // BYTE
      case 3: size = 2; break;   // SHORT
      case 4: size = 4; break;   // LONG
      case 16: size = 8; break;  // LONG8
      default: break;
    }
    if (size > 0 && size <= fieldBytes) result.firstValue = order.value(field, size);
    return result;
  }
  return result;
}

}  // namespace kantero::convert
