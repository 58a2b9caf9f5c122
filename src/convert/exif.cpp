// SPDX-License-Identifier: Apache-2.0
#include "convert/exif.h"

#include <cstring>
#include <string>
#include <vector>

#include "convert/raster.h"

namespace kantero::convert {
namespace {

// What an EXIF block starts with inside a JPEG segment.
constexpr uint8_t kExifMark[6] = {'E', 'x', 'i', 'f', 0, 0};
constexpr uint16_t kOrientationTag = 0x0112;
constexpr size_t kEntrySize = 12;

// The TIFF field types that hold integers, with the size of one value.
// Cameras write the orientation as a SHORT, but some write a LONG or a
// signed type, and readers in common use take those too.
struct IntegerType {
  uint16_t type;
  uint8_t size;
  bool isSigned;
};
constexpr IntegerType kIntegerTypes[] = {
    {1, 1, false},  // BYTE
    {3, 2, false},  // SHORT
    {4, 4, false},  // LONG
    {6, 1, true},   // SBYTE
    {8, 2, true},   // SSHORT
    {9, 4, true},   // SLONG
};

const IntegerType* integerType(uint16_t type) {
  for (const IntegerType& known : kIntegerTypes) {
    if (known.type == type) return &known;
  }
  return nullptr;
}

class TiffBytes {
 public:
  TiffBytes(const uint8_t* data, size_t size, bool bigEndian)
      : data_(data), size_(size), bigEndian_(bigEndian) {}
  bool has(uint64_t offset, uint64_t length) const {
    return offset <= size_ && length <= size_ - offset;
  }
  // Callers check has(offset, 1, 2 or 4) first.
  uint16_t u16(size_t offset) const {
    const uint8_t* p = data_ + offset;
    return bigEndian_ ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
  }
  uint32_t u32(size_t offset) const {
    const uint8_t* p = data_ + offset;
    return bigEndian_ ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                      : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }
  // One integer of the given type at offset, sign-extended.
  int64_t integer(size_t offset, const IntegerType& type) const {
    switch (type.size) {
      case 1: return type.isSigned ? int64_t(int8_t(data_[offset])) : int64_t(data_[offset]);
      case 2: return type.isSigned ? int64_t(int16_t(u16(offset))) : int64_t(u16(offset));
      default: return type.isSigned ? int64_t(int32_t(u32(offset))) : int64_t(u32(offset));
    }
  }

 private:
  const uint8_t* data_;
  size_t size_;
  bool bigEndian_;
};

}  // namespace

ExifOrientation parseExifOrientation(const uint8_t* data, size_t size) {
  ExifOrientation result;
  if (data == nullptr || size < sizeof kExifMark ||
      std::memcmp(data, kExifMark, sizeof kExifMark) != 0) {
    return result;
  }
  result.isExif = true;
  const uint8_t* tiff = data + sizeof kExifMark;
  const size_t tiffSize = size - sizeof kExifMark;
  if (tiffSize < 8) {
    result.problem = "EXIF header is cut short";
    return result;
  }
  bool bigEndian;
  if (tiff[0] == 'I' && tiff[1] == 'I') {
    bigEndian = false;
  } else if (tiff[0] == 'M' && tiff[1] == 'M') {
    bigEndian = true;
  } else {
    result.problem = "EXIF byte order mark is neither II nor MM";
    return result;
  }
  const TiffBytes bytes(tiff, tiffSize, bigEndian);
  if (bytes.u16(2) != 42) {
    result.problem = "EXIF data is not a TIFF structure";
    return result;
  }
  const uint64_t directory = bytes.u32(4);
  if (!bytes.has(directory, 2)) {
    result.problem = "EXIF directory offset points outside the segment";
    return result;
  }
  const unsigned count = bytes.u16(directory);
  for (unsigned i = 0; i < count; ++i) {
    const uint64_t entry = directory + 2 + uint64_t{i} * kEntrySize;
    if (!bytes.has(entry, kEntrySize)) {
      result.problem = "EXIF directory runs past the end of the segment";
      return result;
    }
    if (bytes.u16(entry) != kOrientationTag) continue;
    const IntegerType* type = integerType(bytes.u16(entry + 2));
    const uint32_t values = bytes.u32(entry + 4);
    if (type == nullptr || values < 1) {
      result.problem = "EXIF orientation tag holds no integer";
      return result;
    }
    // The first value sits at the start of the value field when all values
    // fit in its four bytes, and at the offset the field holds otherwise.
    uint64_t at = entry + 8;
    if (uint64_t{values} * type->size > 4) {
      at = bytes.u32(entry + 8);
      if (!bytes.has(at, type->size)) {
        result.problem = "EXIF orientation value lies outside the segment";
        return result;
      }
    }
    const int64_t value = bytes.integer(size_t(at), *type);
    if (value < 1 || value > 8) {
      result.problem = "EXIF orientation value is not between 1 and 8";
      return result;
    }
    result.orientation = int(value);
    return result;
  }
  return result;
}

int orientationOfExifBlock(const uint8_t* block, size_t size) {
  std::vector<uint8_t> segment;
  if (size < sizeof kExifMark || std::memcmp(block, kExifMark, sizeof kExifMark) != 0) {
    segment.assign(kExifMark, kExifMark + sizeof kExifMark);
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
