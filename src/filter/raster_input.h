// SPDX-License-Identifier: Apache-2.0
// The CUPS raster stream the filter reads, from standard input or a file,
// page header by page header.
//
// libcups decodes the stream (every version of it: RaSt, RaS2, RaS3, in
// either byte order, and Apple's) through a reading function of this
// class's own, which knows what libcups does not tell: whether the input
// has ended, and where (between two pages, or inside a page header),
// whether a read failed, and whether the job was cancelled while a read
// waited.
#pragma once

#include <cups/raster.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kantero {

class RasterInput {
 public:
  // Reads from fd (not owned; it stays open). stop: when it becomes
  // non-zero, a read that waits gives up and the stream counts as ended.
  RasterInput(int fd, const volatile std::sig_atomic_t* stop);
  ~RasterInput();
  RasterInput(const RasterInput&) = delete;
  RasterInput& operator=(const RasterInput&) = delete;

  // Reads the stream's first bytes; false when they are no CUPS raster
  // stream (also for an empty input or a read that fails).
  bool open();

  // Reads the next page header into header; false when there is none:
  // see ended(), endedInsideHeader(), failed() and cancelled() for why.
  bool nextHeader(cups_page_header2_t& header);

  // Reads the next `bytes` bytes of the page's pixels; false when the
  // stream ends first or is damaged.
  bool readPixels(uint8_t* to, unsigned bytes);

  // The input has reached its end.
  bool ended() const { return ended_; }
  // The input ended inside the page header that nextHeader() last looked
  // for, after some of its bytes: the stream is cut off there, not
  // ended after its last page.
  bool endedInsideHeader() const { return endedInsideHeader_; }
  // A read failed; reason() says why.
  bool failed() const { return error_ != 0; }
  std::string reason() const;
  bool cancelled() const { return stop_ != nullptr && *stop_ != 0; }
  // Bytes read from the input so far.
  int64_t bytesRead() const { return bytesRead_; }

 private:
  static ssize_t readFor(void* self, unsigned char* buffer, size_t length);
  ssize_t read(unsigned char* buffer, size_t length);
  // The bytes of one page header in this stream's version.
  size_t headerBytes() const;

  int fd_;
  const volatile std::sig_atomic_t* stop_;
  cups_raster_t* raster_ = nullptr;
  bool ended_ = false;
  int error_ = 0;
  int64_t bytesRead_ = 0;
  // The stream's first four bytes, its sync word, which tells its version.
  unsigned char sync_[4] = {};
  // While nextHeader() reads: what libcups asked for first (the header's
  // bytes it did not hold already), and the bytes the input then gave.
  bool readingHeader_ = false;
  size_t headerAsked_ = 0;
  size_t headerBytesGiven_ = 0;
  bool endedInsideHeader_ = false;
};

}  // namespace kantero
