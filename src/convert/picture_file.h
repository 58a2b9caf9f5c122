// SPDX-License-Identifier: Apache-2.0
// Reading a picture file by position, for the readers that find their parts
// through offsets and lengths stored in the file (BMP, MAG, PI).
//
// A PictureFile is one open regular file whose size is measured once, when
// it is opened: every read is bounded by that size, so no header can make a
// reader read, or hold, more than the file has. Nothing here keeps more of
// the file in memory than the caller's buffer (PictureFile) or one buffer of
// kStreamBufferBytes (FileStream).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kantero::convert {

class PictureFile {
 public:
  // Opens path for reading. Throws ConvertError "cannot open the file: ..."
  // (with the system's reason) when it cannot be opened, and "not a regular
  // file" for a folder, a device or a pipe, which have no size to bound the
  // reads by.
  explicit PictureFile(const char* path);
  ~PictureFile();
  PictureFile(const PictureFile&) = delete;
  PictureFile& operator=(const PictureFile&) = delete;

  uint64_t size() const { return size_; }

  // Reads up to length bytes at offset into `into` and returns how many it
  // read: fewer than length only where the file ends (0 at or past its
  // end). Throws ConvertError on a read error.
  size_t readSome(uint64_t offset, void* into, size_t length) const;

  // Reads exactly length bytes at offset; throws ConvertError(whenShort)
  // when the file ends before.
  void readExactly(uint64_t offset, void* into, size_t length, const char* whenShort) const;

  // The offset of the first byte equal to value in [from, from + limit),
  // or -1 when there is none there (the search ends at the end of the
  // file). Reads the range a buffer at a time.
  int64_t find(uint8_t value, uint64_t from, uint64_t limit) const;

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

// Reads a PictureFile forward from an offset, byte by byte, through a buffer
// of its own.
class FileStream {
 public:
  static constexpr size_t kStreamBufferBytes = 64 * 1024;

  // file must outlive the stream.
  FileStream(const PictureFile& file, uint64_t start);

  // The next byte, or -1 at the end of the file.
  int next() {
    if (at_ == have_ && !refill()) return -1;
    return buffer_[at_++];
  }

  // Reads up to length bytes into `into` and returns how many it read:
  // fewer than length only where the file ends.
  size_t read(uint8_t* into, size_t length);

  // The offset of the byte next() gives next.
  uint64_t position() const { return bufferStart_ + at_; }

  // Goes on reading at offset.
  void seek(uint64_t offset);

 private:
  bool refill();

  const PictureFile& file_;
  uint64_t bufferStart_;
  size_t have_ = 0;
  size_t at_ = 0;
  std::unique_ptr<uint8_t[]> buffer_;
};

}  // namespace kantero::convert
