// SPDX-License-Identifier: Apache-2.0
#include "convert/rd_jpeg_strip_plan.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <numeric>

namespace kantero::convert {
namespace {

// The file, read forward from its start in large pieces with pread.
class ForwardReader {
 public:
  explicit ForwardReader(int fd) : fd_(fd) {}

  // The next byte, or -1 at the end of the file or on a read error.
  int next() {
    if (at_ == have_ && !refill()) return -1;
    return buffer_[at_++];
  }

  // Skips count bytes; false when the file ends first.
  bool skip(size_t count) {
    while (count > 0) {
      if (at_ == have_ && !refill()) return false;
      const size_t step = std::min(count, have_ - at_);
      at_ += step;
      count -= step;
    }
    return true;
  }

  // Appends the next count bytes to out; false when the file ends first.
  bool copy(size_t count, std::vector<uint8_t>& out) {
    while (count > 0) {
      if (at_ == have_ && !refill()) return false;
      const size_t step = std::min(count, have_ - at_);
      out.insert(out.end(), buffer_ + at_, buffer_ + at_ + step);
      at_ += step;
      count -= step;
    }
    return true;
  }

  // Moves to the next 0xFF byte, or to the end of the file; false at the end.
  bool toNextFF() {
    for (;;) {
      if (at_ == have_ && !refill()) return false;
      const void* found = std::memchr(buffer_ + at_, 0xFF, have_ - at_);
      if (found != nullptr) {
        at_ = static_cast<size_t>(static_cast<const uint8_t*>(found) - buffer_);
        return true;
      }
      at_ = have_;
    }
  }

  // The file offset of the byte next() gives next.
  int64_t offset() const { return start_ + static_cast<int64_t>(at_); }

 private:
  bool refill() {
    start_ += static_cast<int64_t>(have_);
    at_ = have_ = 0;
    for (;;) {
      const ssize_t got = ::pread(fd_, buffer_, sizeof buffer_, start_);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      have_ = static_cast<size_t>(got);
      return true;
    }
  }

  int fd_;
  int64_t start_ = 0;  // file offset of buffer_[0]
  size_t at_ = 0;
  size_t have_ = 0;
  uint8_t buffer_[64 * 1024];
};

bool isFrameMarker(int marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Application segments other than JFIF's and Adobe's, and comments: the
// decoder only skips them.
bool leftOutOfStripHeader(int marker) {
  return (marker >= 0xE1 && marker <= 0xED) || marker == 0xEF || marker == 0xFE;
}

// Copies the header segments up to and including the scan's header into
// plan.header; leaves the reader at the first byte of the scan data.
bool readHeaderSegments(ForwardReader& file, JpegStripPlan& plan) {
  if (file.next() != 0xFF || file.next() != 0xD8) return false;
  plan.header = {0xFF, 0xD8};
  bool frameSeen = false;
  for (;;) {
    if (file.next() != 0xFF) return false;  // stray bytes between segments
    int marker = file.next();
    while (marker == 0xFF) marker = file.next();
    if (marker < 0xC0 || marker == 0xD8 || marker == 0xD9 || (marker >= 0xD0 && marker <= 0xD7)) {
      return false;  // no segment of a header
    }
    const int high = file.next();
    const int low = file.next();
    if (high < 0 || low < 0) return false;
    const size_t length = static_cast<size_t>(high << 8 | low);
    if (length < 2) return false;
    if (leftOutOfStripHeader(marker)) {
      if (!file.skip(length - 2)) return false;
      continue;
    }
    const size_t segment = plan.header.size();
    plan.header.insert(plan.header.end(), {0xFF, static_cast<uint8_t>(marker),
                                           static_cast<uint8_t>(high), static_cast<uint8_t>(low)});
    if (!file.copy(length - 2, plan.header)) return false;
    if (isFrameMarker(marker)) {
      // FF Cn, length, precision, then the height.
      if (frameSeen || length < 8) return false;
      frameSeen = true;
      plan.heightAt = segment + 5;
    }
    if (marker == 0xDA) return frameSeen;
  }
}

// The rows of MCUs of the one scan, as the decoder lays them out.
struct ScanGrid {
  int32_t rowsPerMcuRow = 0;
  int64_t mcusPerRow = 0;
  int64_t mcuRows = 0;
};

int64_t ceilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

ScanGrid gridOf(const jpeg_decompress_struct& cinfo) {
  ScanGrid grid;
  const int64_t width = cinfo.image_width;
  const int64_t height = cinfo.image_height;
  if (cinfo.num_components == 1) {
    // A scan of one component has MCUs of one block.
    grid.rowsPerMcuRow = DCTSIZE;
    grid.mcusPerRow = ceilDiv(width, DCTSIZE);
  } else {
    grid.rowsPerMcuRow = DCTSIZE * cinfo.max_v_samp_factor;
    grid.mcusPerRow = ceilDiv(width, int64_t{DCTSIZE} * cinfo.max_h_samp_factor);
  }
  grid.mcuRows = ceilDiv(height, grid.rowsPerMcuRow);
  return grid;
}

// Follows the scan data to the end marker: every 0xFF must be a stuffed
// zero or the restart marker of the expected number, and there must be one
// marker fewer than intervals. Records the offset behind the marker that
// begins each interval in `wanted` (ascending), in the same order.
bool followScanData(ForwardReader& file, int64_t intervals, const std::vector<int64_t>& wanted,
                    std::vector<int64_t>& offsets) {
  int64_t markers = 0;
  size_t nextWanted = 0;
  for (;;) {
    if (!file.toNextFF()) return false;
    file.next();
    const int code = file.next();
    if (code == 0x00) continue;
    if (code == 0xD9) break;
    if (code < 0xD0 || code > 0xD7 || code - 0xD0 != (markers & 7)) return false;
    ++markers;
    if (markers >= intervals) return false;
    if (nextWanted < wanted.size() && wanted[nextWanted] == markers) {
      offsets.push_back(file.offset());
      ++nextWanted;
    }
  }
  return markers == intervals - 1 && nextWanted == wanted.size();
}

}  // namespace

std::optional<JpegStripPlan> planJpegStrips(int fd, const jpeg_decompress_struct& cinfo,
                                            int32_t stripMcuRows) {
  if (cinfo.progressive_mode || cinfo.arith_code || cinfo.restart_interval == 0 ||
      cinfo.comps_in_scan != cinfo.num_components || cinfo.data_precision != 8) {
    return std::nullopt;
  }
  const ScanGrid grid = gridOf(cinfo);
  // Interval k begins a row when k * interval is a multiple of the MCUs of
  // a row: every `period` intervals, every `periodRows` rows.
  const int64_t interval = cinfo.restart_interval;
  const int64_t period = grid.mcusPerRow / std::gcd(interval, grid.mcusPerRow);
  const int64_t periodRows = period * interval / grid.mcusPerRow;
  const int64_t rowsOfStrip = periodRows * std::max<int64_t>(1, ceilDiv(stripMcuRows, periodRows));
  const int64_t strips = ceilDiv(grid.mcuRows, rowsOfStrip);
  if (strips < 2) return std::nullopt;

  JpegStripPlan plan;
  plan.height = static_cast<int32_t>(cinfo.image_height);
  plan.rowsPerMcuRow = grid.rowsPerMcuRow;
  for (int c = 0; c < cinfo.num_components; ++c) {
    if (cinfo.comp_info[c].v_samp_factor != cinfo.max_v_samp_factor) {
      plan.handoverRows = cinfo.max_v_samp_factor;
    }
  }
  ForwardReader file(fd);
  if (!readHeaderSegments(file, plan)) return std::nullopt;

  std::vector<int64_t> firstIntervals;
  for (int64_t s = 1; s < strips; ++s)
    firstIntervals.push_back(s * rowsOfStrip / periodRows * period);
  std::vector<int64_t> offsets{file.offset()};
  const int64_t intervals = ceilDiv(grid.mcusPerRow * grid.mcuRows, interval);
  if (!followScanData(file, intervals, firstIntervals, offsets)) return std::nullopt;

  for (int64_t s = 0; s < strips; ++s) {
    JpegStrip strip;
    strip.dataOffset = offsets[static_cast<size_t>(s)];
    strip.firstRow = static_cast<int32_t>(s * rowsOfStrip * grid.rowsPerMcuRow);
    strip.markerPhase =
        s == 0 ? 0 : static_cast<int>(firstIntervals[static_cast<size_t>(s - 1)] & 7);
    plan.strips.push_back(strip);
  }
  return plan;
}

}  // namespace kantero::convert
