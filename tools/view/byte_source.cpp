// SPDX-License-Identifier: Apache-2.0
#include "byte_source.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kantero::view {

size_t MemorySource::read(uint8_t* into, size_t room, std::string&) {
  size_t count = std::min(room, size_ - taken_);
  if (piece_ > 0) count = std::min(count, piece_);
  if (count > 0) std::memcpy(into, bytes_ + taken_, count);
  taken_ += count;
  return count;
}

DescriptorSource::DescriptorSource(int fd) : fd_(fd) {
  struct stat info;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    sizeHint_ = static_cast<size_t>(info.st_size);
  }
}

size_t DescriptorSource::read(uint8_t* into, size_t room, std::string& failure) {
  for (;;) {
    ssize_t got = ::read(fd_, into, room);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno == EINTR) continue;
    failure = std::strerror(errno);
    return 0;
  }
}

}  // namespace kantero::view
