// SPDX-License-Identifier: Apache-2.0
#include "convert/knp_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kantero::convert {
namespace {

constexpr size_t kBufferBytes = 256 * 1024;

}  // namespace

KnpWriter::KnpWriter(const char* path) : path_(path) {}

KnpWriter::~KnpWriter() {
  if (!complete_) discard();
}

void KnpWriter::begin(const RasterInfo& info) {
  if (fd_ >= 0 || complete_) throw ConvertError("KNP writer: begin() called twice");
  if (info.format == PixelFormat::kRgb) {
    throw ConvertError("KNP writer: a colour raster must become grey before it is written");
  }
  if (info.orientation != 1) {
    throw ConvertError("KNP writer: the picture must be turned upright before it is written");
  }
  if (!fitsKnp(info.width, info.height)) {
    throw ConvertError("picture of " + std::to_string(info.width) + " x " +
                       std::to_string(info.height) +
                       " pixels does not fit a KNP picture file (at most 24576 x 32767)");
  }
  width_ = info.width;
  height_ = info.height;
  rowsWritten_ = 0;
  const bool indexed = info.format == PixelFormat::kIndexed;
  encodeKnpHeader(width_, height_, indexed ? kKnpPalettePicture : kKnpGreyPicture, header_);

  fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) fail("cannot create", errno);
  struct stat st {};
  if (fstat(fd_, &st) != 0) fail("cannot write", errno);
  regular_ = S_ISREG(st.st_mode);
  buffer_.resize(kBufferBytes);
  buffered_ = 0;

  // A regular file gets a blank header now and the real one last.
  static const uint8_t kBlank[kKnpHeaderBytes] = {};
  put(regular_ ? kBlank : header_, kKnpHeaderBytes);
  if (indexed) put(info.palette, kKnpPaletteBytes);
}

void KnpWriter::row(const uint8_t* pixels) {
  if (fd_ < 0) throw ConvertError("KNP writer: row() before begin()");
  if (rowsWritten_ >= height_) {
    throw ConvertError("picture has more rows than its height of " + std::to_string(height_));
  }
  put(pixels, static_cast<size_t>(width_));
  ++rowsWritten_;
}

void KnpWriter::end() {
  if (fd_ < 0) throw ConvertError("KNP writer: end() before begin()");
  if (rowsWritten_ != height_) {
    throw ConvertError("picture ended after " + std::to_string(rowsWritten_) + " of " +
                       std::to_string(height_) + " rows");
  }
  flush();
  if (regular_) writeAt(header_, kKnpHeaderBytes, 0);
  int fd = fd_;
  fd_ = -1;
  // close() reports errors of delayed writes (network file systems).
  if (close(fd) != 0) {
    int error = errno;
    if (regular_) unlink(path_.c_str());
    fail("cannot write", error);
  }
  buffer_.clear();
  buffer_.shrink_to_fit();
  complete_ = true;
}

void KnpWriter::put(const uint8_t* bytes, size_t length) {
  while (length > 0) {
    if (buffered_ == buffer_.size()) flush();
    size_t n = std::min(length, buffer_.size() - buffered_);
    std::memcpy(buffer_.data() + buffered_, bytes, n);
    buffered_ += n;
    bytes += n;
    length -= n;
  }
}

void KnpWriter::flush() {
  writeAll(buffer_.data(), buffered_);
  buffered_ = 0;
}

void KnpWriter::writeAll(const uint8_t* bytes, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd_, bytes, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("cannot write", errno);
    }
    if (n == 0) fail("cannot write", ENOSPC);
    bytes += n;
    length -= static_cast<size_t>(n);
  }
}

void KnpWriter::writeAt(const uint8_t* bytes, size_t length, int64_t offset) {
  while (length > 0) {
    ssize_t n = pwrite(fd_, bytes, length, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("cannot write", errno);
    }
    if (n == 0) fail("cannot write", ENOSPC);
    bytes += n;
    length -= static_cast<size_t>(n);
    offset += n;
  }
}

void KnpWriter::fail(const char* what, int error) {
  throw ConvertError(std::string(what) + " " + path_ + ": " + std::strerror(error));
}

void KnpWriter::discard() {
  if (fd_ < 0) return;
  close(fd_);
  fd_ = -1;
  if (regular_) unlink(path_.c_str());
}

}  // namespace kantero::convert
