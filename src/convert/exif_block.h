// The orientation in an EXIF block as PNG (eXIf) and WebP (EXIF) files keep
// it: the TIFF structure itself, which some writers put behind the
// "Exif\0\0" mark of a JPEG segment all the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "convert/raster.h"
#include "convert/rd_jpeg_exif.h"

namespace kantero::convert {

// 1..8; 1 when the block holds no usable orientation, after a warning
// through warn() when it holds a damaged one.
inline int orientationOfExifBlock(const uint8_t* block, size_t size) {
  static const uint8_t kMark[6] = {'E', 'x', 'i', 'f', 0, 0};
  std::vector<uint8_t> segment;
  if (size < sizeof kMark || std::memcmp(block, kMark, sizeof kMark) != 0) {
    segment.assign(kMark, kMark + sizeof kMark);
  }
  segment.insert(segment.end(), block, block + size);
  const ExifOrientation found = parseExifOrientation(segment.data(), segment.size());
  if (found.problem != nullptr) {
    const std::string text = std::string("orientation ignored: ") + found.problem;
    warn(text.c_str());
  }
  return found.orientation;
}

}  // namespace kantero::convert
