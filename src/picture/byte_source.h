// SPDX-License-Identifier: Apache-2.0
// Where a picture's bytes come from, read strictly forward: an open file,
// or the output of a converter that is still writing it (converter_runner.h).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace kantero {

class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // Reads up to count (at least 1) bytes into buffer. Returns how many
  // (at least 1), 0 at the end, -1 when reading failed.
  virtual ssize_t readSome(uint8_t* buffer, size_t count) = 0;

  // Reads until count bytes are in, the bytes end or a read fails; returns
  // how many came.
  size_t readAll(uint8_t* buffer, size_t count);
};

// An open file or pipe, which the FileBytes closes.
class FileBytes final : public ByteSource {
 public:
  explicit FileBytes(int fd) : fd_(fd) {}
  ~FileBytes() override;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  ssize_t readSome(uint8_t* buffer, size_t count) override;

 private:
  int fd_;
};

}  // namespace kantero
