// SPDX-License-Identifier: Apache-2.0
// The EXIF orientation of a picture: from a JPEG picture's APP1 segment,
// and from the EXIF block that PNG (eXIf) and WebP (EXIF) files keep.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kantero::convert {

struct ExifOrientation {
  // False when the segment is not EXIF at all (it does not start with
  // "Exif\0\0", as an XMP APP1 segment does); the caller then looks on.
  bool isExif = false;
  // 1..8; 1 when the tag is absent or unusable.
  int orientation = 1;
  // Null when the segment is sound; otherwise a short English reason why the
  // orientation could not be read (a damaged offset, an unknown byte order,
  // a value outside 1..8), which the reader turns into a warning.
  const char* problem = nullptr;
};

// Reads the Orientation tag (0x0112) from the first image file directory of
// the TIFF structure inside an APP1 payload: data and size are the segment's
// bytes after its length field, "Exif\0\0" first. Both byte orders are
// read. The tag's first value counts, in any integer type (BYTE, SHORT,
// LONG and their signed forms; cameras write a SHORT). Every offset is
// checked against size before it is followed, so any bytes at all are safe
// input; nothing is allocated.
ExifOrientation parseExifOrientation(const uint8_t* data, size_t size);

// The orientation in an EXIF block as PNG and WebP files keep it: the TIFF
// structure itself, which some writers put behind the "Exif\0\0" mark of a
// JPEG segment all the same. 1..8; 1 when the block holds no usable
// orientation, after a warning through warn() (raster.h) when it holds a
// damaged one.
int orientationOfExifBlock(const uint8_t* block, size_t size);

}  // namespace kantero::convert
