// SPDX-License-Identifier: Apache-2.0
#include "picture/formats.h"

#include <strings.h>

#include "common/file_names.h"

namespace kantero {
namespace {

constexpr PictureFormat kFormats[] = {
    {".Q0", InputKind::kRawRgb, nullptr, MessageId::kCount},
    {".RGB", InputKind::kRawRgb, nullptr, MessageId::kCount},
    {".KNP", InputKind::kKnp, nullptr, MessageId::kCount},
#include "picture/converter_formats.inc"
};

}  // namespace

const PictureFormat* formatOfFileName(const char* fileName) {
  const char* extension = findExtension(fileName);
  if (extension == nullptr) return &kFormats[0];
  for (const PictureFormat& format : kFormats) {
    if (strcasecmp(extension, format.extension) == 0) return &format;
  }
  return nullptr;
}

}  // namespace kantero
