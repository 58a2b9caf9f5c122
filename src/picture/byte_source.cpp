// SPDX-License-Identifier: Apache-2.0
#include "picture/byte_source.h"

#include "common/descriptor_io.h"
#include "common/input_file.h"

namespace kantero {

size_t ByteSource::readAll(uint8_t* buffer, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = readSome(buffer + done, count - done);
    // An end (0) and a failure (-1) both leave only a short count, so the caller cannot tell them
    // apart.
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

// Copying is deleted because a second owner would close the same descriptor again.
FileBytes::~FileBytes() { closeInputFile(fd_); }

ssize_t FileBytes::readSome(uint8_t* buffer, size_t count) { return readOnce(fd_, buffer, count); }

}  // namespace kantero
