// SPDX-License-Identifier: Apache-2.0
#include "ipp/picture_types.h"

#include <strings.h>

#include <cstring>
#include <string>

namespace kantero {
namespace {

constexpr PictureType kPictureTypes[] = {
    {"image/jpeg", ".JPG"},  {"image/png", ".PNG"},   {"image/tiff", ".TIF"},
    {"image/bmp", ".BMP"},   {"image/gif", ".GIF"},   {"image/webp", ".WEBP"},
    {"image/heic", ".HEIC"}, {"image/heif", ".HEIF"}, {"image/avif", ".AVIF"},
    {"image/x-mag", ".MAG"}, {"image/x-pi", ".PI"},
};

// The bytes a format's files start with: `bytes` at `offset`.
struct Signature {
  const char* mimeType;
  size_t offset;
  const char* bytes;
  size_t size;
};

constexpr Signature kSignatures[] = {
    {"image/jpeg", 0, "\xFF\xD8\xFF", 3}, {"image/png", 0, "\x89PNG\r\n\x1A\n", 8},
    {"image/tiff", 0, "II*\0", 4},        {"image/tiff", 0, "MM\0*", 4},
    {"image/tiff", 0, "II+\0", 4},        {"image/tiff", 0, "MM\0+", 4},
    {"image/gif", 0, "GIF87a", 6},        {"image/gif", 0, "GIF89a", 6},
    {"image/x-mag", 0, "MAKI02", 6},      {"image/bmp", 0, "BM", 2},
    {"image/x-pi", 0, "Pi", 2},
};

// The ISO base media brands of HEIF and AVIF pictures, at byte 8 after
// "ftyp" at byte 4.
struct Brand {
  const char* brand;
  const char* mimeType;
};

constexpr Brand kBrands[] = {
    {"heic", "image/heic"}, {"heix", "image/heic"}, {"heim", "image/heic"}, {"heis", "image/heic"},
    {"mif1", "image/heif"}, {"msf1", "image/heif"}, {"avif", "image/avif"}, {"avis", "image/avif"},
};

bool startsWith(const unsigned char* header, size_t size, size_t offset, const char* bytes,
                size_t count) {
  return size >= offset + count && std::memcmp(header + offset, bytes, count) == 0;
}

}  // namespace

std::span<const PictureType> pictureTypes() { return kPictureTypes; }

const PictureFormat* pictureFormatOf(const char* mimeType) {
  if (mimeType == nullptr) return nullptr;
  for (const PictureType& type : kPictureTypes) {
    if (strcasecmp(type.mimeType, mimeType) == 0) {
      return formatOfFileName((std::string("picture") + type.extension).c_str());
    }
  }
  return nullptr;
}

const char* typeOfDocument(const unsigned char* header, size_t size, const char* streamType) {
  if (startsWith(header, size, 0, "\x1B@", 2)) return streamType;
  if (startsWith(header, size, 0, "RIFF", 4) && startsWith(header, size, 8, "WEBP", 4)) {
    return "image/webp";
  }
  if (startsWith(header, size, 4, "ftyp", 4)) {
    for (const Brand& brand : kBrands) {
      if (startsWith(header, size, 8, brand.brand, 4)) return brand.mimeType;
    }
  }
  for (const Signature& signature : kSignatures) {
    if (startsWith(header, size, signature.offset, signature.bytes, signature.size)) {
      return signature.mimeType;
    }
  }
  return nullptr;
}

}  // namespace kantero
