// SPDX-License-Identifier: Apache-2.0
#include "convert/picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "convert/raster.h"

namespace kantero::convert {

PictureFile::PictureFile(const char* path) {
  do {
    fd_ = ::open(path, O_RDONLY | O_CLOEXEC);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) throw ConvertError(std::string("cannot open the file: ") + std::strerror(errno));
  struct stat status;
  if (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    throw ConvertError("not a regular file");
  }
  size_ = static_cast<uint64_t>(status.st_size);
}

PictureFile::~PictureFile() {
  if (fd_ >= 0) ::close(fd_);
}

size_t PictureFile::readSome(uint64_t offset, void* into, size_t length) const {
  if (offset >= size_) return 0;
  if (length > size_ - offset) length = static_cast<size_t>(size_ - offset);
  auto* bytes = static_cast<uint8_t*>(into);
  size_t done = 0;
  while (done < length) {
    ssize_t got = ::pread(fd_, bytes + done, length - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw ConvertError(std::string("cannot read the file: ") + std::strerror(errno));
    }
    if (got == 0) break;  // the file has shrunk since it was measured
    done += static_cast<size_t>(got);
  }
  return done;
}

void PictureFile::readExactly(uint64_t offset, void* into, size_t length,
                              const char* whenShort) const {
  if (readSome(offset, into, length) != length) throw ConvertError(whenShort);
}

int64_t PictureFile::find(uint8_t value, uint64_t from, uint64_t limit) const {
  uint8_t chunk[4096];
  const uint64_t end = from + std::min(limit, size_ - std::min(from, size_));
  for (uint64_t at = from; at < end;) {
    const size_t got =
        readSome(at, chunk, static_cast<size_t>(std::min<uint64_t>(sizeof chunk, end - at)));
    if (got == 0) break;
    if (const void* hit = std::memchr(chunk, value, got)) {
      return static_cast<int64_t>(at +
                                  static_cast<uint64_t>(static_cast<const uint8_t*>(hit) - chunk));
    }
    at += got;
  }
  return -1;
}

FileStream::FileStream(const PictureFile& file, uint64_t start)
    : file_(file), bufferStart_(start), buffer_(new uint8_t[kStreamBufferBytes]) {}

bool FileStream::refill() {
  bufferStart_ += have_;
  at_ = 0;
  have_ = file_.readSome(bufferStart_, buffer_.get(), kStreamBufferBytes);
  return have_ > 0;
}

size_t FileStream::read(uint8_t* into, size_t length) {
  size_t done = 0;
  while (done < length) {
    if (at_ == have_ && !refill()) break;
    const size_t part = std::min(length - done, have_ - at_);
    std::memcpy(into + done, buffer_.get() + at_, part);
    at_ += part;
    done += part;
  }
  return done;
}

void FileStream::seek(uint64_t offset) {
  // Within the buffer: no new read.
  if (offset >= bufferStart_ && offset <= bufferStart_ + have_) {
    at_ = static_cast<size_t>(offset - bufferStart_);
    return;
  }
  bufferStart_ = offset;
  have_ = 0;
  at_ = 0;
}

}  // namespace kantero::convert
