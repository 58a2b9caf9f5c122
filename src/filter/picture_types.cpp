// SPDX-License-Identifier: Apache-2.0
#include "filter/picture_types.h"

#include <strings.h>

namespace kantero {
namespace {

// Serves both functions below: one hands it out whole, in this order, the other searches it.
constexpr PictureType kPictureTypes[] = {
    {"image/jpeg", "jpg"},  {"image/png", "png"},      {"image/tiff", "tif"},
    {"image/gif", "gif"},   {"image/x-bitmap", "bmp"}, {"image/webp", "webp"},
    {"image/heic", "heic"}, {"image/heif", "heif"},    {"image/avif", "avif"},
    {"image/x-mag", "mag"}, {"image/x-pi", "pi"},
};

}  // namespace

std::span<const PictureType> pictureTypes() { return kPictureTypes; }

const char* extensionOfPictureType(const char* mimeType) {
  if (mimeType == nullptr) return nullptr;
  for (const PictureType& type : kPictureTypes) {
    // Compares the whole text, so a type followed by parameters, such as "image/png; x=1", matches
    // no row and gives nullptr.
    if (strcasecmp(mimeType, type.mimeType) == 0) return type.extension;
  }
  return nullptr;
}

}  // namespace kantero
