// SPDX-License-Identifier: Apache-2.0
#include "filter/raster_input.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kantero {

// The page header of Apple's raster (URF) stream.
constexpr size_t kAppleHeaderBytes = 32;

RasterInput::RasterInput(int fd, const volatile std::sig_atomic_t* stop) : fd_(fd), stop_(stop) {}

RasterInput::~RasterInput() {
  if (raster_ != nullptr) cupsRasterClose(raster_);
}

bool RasterInput::open() {
  raster_ = cupsRasterOpenIO(&RasterInput::readFor, this, CUPS_RASTER_READ);
  return raster_ != nullptr;
}

size_t RasterInput::headerBytes() const {
  unsigned sync;
  std::memcpy(&sync, sync_, sizeof sync);
  switch (sync) {
    case CUPS_RASTER_SYNCv1:
    case CUPS_RASTER_REVSYNCv1: return sizeof(cups_page_header_t);
    case CUPS_RASTER_SYNCapple:
    case CUPS_RASTER_REVSYNCapple: return kAppleHeaderBytes;
    default: return sizeof(cups_page_header2_t);
  }
}

// libcups reads a header with one request for the bytes of it that it
// does not hold yet (or, for the last few of them, a request to fill its
// buffer), then asks again for what that request did not bring. So the
// stream ended between two pages exactly when the first request asked for
// the whole header (nothing of it was held) and the input had nothing more
// to give; any byte of the header before the end means it was cut off. A
// header that came whole but that libcups refused is no end at all. (A
// libcups that asked otherwise would make every end a cut, loudly, never a
// cut an end.)
bool RasterInput::nextHeader(cups_page_header2_t& header) {
  readingHeader_ = true;
  headerAsked_ = 0;
  headerBytesGiven_ = 0;
  const bool read = cupsRasterReadHeader2(raster_, &header) != 0;
  readingHeader_ = false;
  const bool endedBetweenPages = headerAsked_ == headerBytes() && headerBytesGiven_ == 0;
  endedInsideHeader_ = !read && ended_ && !failed() && !cancelled() && !endedBetweenPages;
  return read;
}

bool RasterInput::readPixels(uint8_t* to, unsigned bytes) {
  return cupsRasterReadPixels(raster_, to, bytes) == bytes;
}

std::string RasterInput::reason() const { return std::strerror(error_); }

ssize_t RasterInput::readFor(void* self, unsigned char* buffer, size_t length) {
  return static_cast<RasterInput*>(self)->read(buffer, length);
}

// A signal interrupts a waiting read (the handler is installed without
// SA_RESTART): a cancelled job stops reading there, any other signal
// reads on.
ssize_t RasterInput::read(unsigned char* buffer, size_t length) {
  if (readingHeader_ && headerAsked_ == 0) headerAsked_ = length;
  for (;;) {
    if (cancelled()) return -1;
    const ssize_t n = ::read(fd_, buffer, length);
    if (n > 0) {
      if (bytesRead_ < static_cast<int64_t>(sizeof sync_)) {
        const size_t kept =
            std::min(sizeof sync_ - static_cast<size_t>(bytesRead_), static_cast<size_t>(n));
        std::memcpy(sync_ + bytesRead_, buffer, kept);
      }
      bytesRead_ += n;
      if (readingHeader_) headerBytesGiven_ += static_cast<size_t>(n);
      return n;
    }
    if (n == 0) {
      ended_ = true;
      return 0;
    }
    if (errno == EINTR) continue;
    error_ = errno;
    return -1;
  }
}

}  // namespace kantero
