// SPDX-License-Identifier: Apache-2.0
#include "common/descriptor_io.h"

#include <unistd.h>

#include <cerrno>

namespace kantero {

// Moves bytes through open descriptors. readFully loops over readOnce, which repeats interrupted
// calls, while writeFully repeats them itself. Both count into a Transfer, so the bytes moved
// before an error are still reported.
ssize_t readOnce(int fd, void* buffer, size_t count) {
  ssize_t n;
  do {
    n = read(fd, buffer, count);
  } while (n < 0 && errno == EINTR);
  return n;
}

Transfer readFully(int fd, void* buffer, size_t count) {
  Transfer done;
  while (done.bytes < count) {
    const ssize_t n = readOnce(fd, static_cast<char*>(buffer) + done.bytes, count - done.bytes);
    if (n < 0) done.error = errno;
    // The end of the file leaves error at 0: asking 10 bytes of a 4-byte file gives bytes 4, error
    // 0.
    if (n <= 0) break;
    done.bytes += static_cast<size_t>(n);
  }
  return done;
}

Transfer writeFully(int fd, const void* bytes, size_t count) {
  Transfer done;
  while (done.bytes < count) {
    const ssize_t n = write(fd, static_cast<const char*>(bytes) + done.bytes, count - done.bytes);
    if (n > 0) {
      done.bytes += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // A write of 0 bytes makes no progress; it fails as an I/O error.
      done.error = n < 0 ? errno : EIO;
      break;
    }
  }
  return done;
}

}  // namespace kantero
