// SPDX-License-Identifier: Apache-2.0
#include "convert/scratch_space.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/unnamed_file.h"
#include "convert/raster.h"

namespace kantero::convert {
namespace {

[[noreturn]] void fail(const char* what, int error) {
  throw ConvertError(std::string(what) + ": " + std::strerror(error));
}

}  // namespace

ScratchSpace::ScratchSpace(uint64_t bytes, int64_t heldBytes) {
  if (bytes <= uint64_t(std::max<int64_t>(heldBytes, 0))) {
    memory_ = std::make_unique_for_overwrite<uint8_t[]>(size_t(bytes));
    return;
  }
  fd_ = openUnnamedFile(unnamedFileFolder());
  if (fd_ < 0) fail("cannot make a scratch file to hold the picture", errno);
}

ScratchSpace::~ScratchSpace() {
  if (fd_ >= 0) ::close(fd_);
}

void ScratchSpace::write(uint64_t offset, const uint8_t* data, size_t length) {
  if (fd_ < 0) {
    std::memcpy(memory_.get() + offset, data, length);
    return;
  }
  while (length > 0) {
    const ssize_t done = ::pwrite(fd_, data, length, off_t(offset));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) fail("cannot write the scratch file of the picture", done < 0 ? errno : ENOSPC);
    data += done;
    offset += uint64_t(done);
    length -= size_t(done);
  }
}

void ScratchSpace::read(uint64_t offset, uint8_t* into, size_t length) const {
  if (fd_ < 0) {
    std::memcpy(into, memory_.get() + offset, length);
    return;
  }
  while (length > 0) {
    const ssize_t done = ::pread(fd_, into, length, off_t(offset));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) fail("cannot read the scratch file of the picture", done < 0 ? errno : EIO);
    into += done;
    offset += uint64_t(done);
    length -= size_t(done);
  }
}

}  // namespace kantero::convert
