#include "filter/raster_input.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kantero {

RasterInput::RasterInput(int fd, const volatile std::sig_atomic_t* stop) : fd_(fd), stop_(stop) {}

RasterInput::~RasterInput() {
  if (raster_ != nullptr) cupsRasterClose(raster_);
}

bool RasterInput::open() {
  raster_ = cupsRasterOpenIO(&RasterInput::readFor, this, CUPS_RASTER_READ);
  return raster_ != nullptr;
}

bool RasterInput::nextHeader(cups_page_header2_t& header) {
  return cupsRasterReadHeader2(raster_, &header) != 0;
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
  for (;;) {
    if (cancelled()) return -1;
    const ssize_t n = ::read(fd_, buffer, length);
    if (n > 0) {
      bytesRead_ += n;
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
