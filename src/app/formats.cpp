#include "app/formats.h"

#include <strings.h>

#include "common/file_names.h"

namespace kantero {
namespace {

// The extensions of pictures people have today follow the nine first ones.
constexpr PictureFormat kFormats[] = {
    {".Q0", InputKind::kRawRgb, nullptr, MessageId::kCount},
    {".RGB", InputKind::kRawRgb, nullptr, MessageId::kCount},
    {".KNP", InputKind::kKnp, nullptr, MessageId::kCount},
    {".JPG", InputKind::kConverted, "JPG_ZUNO.EXE", MessageId::kJpgConverterMissing},
    {".TIF", InputKind::kConverted, "TIF_ZUNO.EXE", MessageId::kTifConverterMissing},
    {".BMP", InputKind::kConverted, "BMP_ZUNO.EXE", MessageId::kBmpConverterMissing},
    {".GIF", InputKind::kConverted, "GIF_ZUNO.EXE", MessageId::kGifConverterMissing},
    {".MAG", InputKind::kConverted, "MAG_ZUNO.EXE", MessageId::kMagConverterMissing},
    {".PI", InputKind::kConverted, "PI_ZUNO.EXE", MessageId::kPiConverterMissing},
    {".JPEG", InputKind::kConverted, "JPG_ZUNO.EXE", MessageId::kJpgConverterMissing},
    {".JPE", InputKind::kConverted, "JPG_ZUNO.EXE", MessageId::kJpgConverterMissing},
    {".TIFF", InputKind::kConverted, "TIF_ZUNO.EXE", MessageId::kTifConverterMissing},
    {".PNG", InputKind::kConverted, "PNG_ZUNO.EXE", MessageId::kPngConverterMissing},
    {".WEBP", InputKind::kConverted, "WEBP_ZUNO.EXE", MessageId::kWebpConverterMissing},
    {".HEIC", InputKind::kConverted, "HEIF_ZUNO.EXE", MessageId::kHeifConverterMissing},
    {".HEIF", InputKind::kConverted, "HEIF_ZUNO.EXE", MessageId::kHeifConverterMissing},
    {".AVIF", InputKind::kConverted, "HEIF_ZUNO.EXE", MessageId::kHeifConverterMissing},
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
