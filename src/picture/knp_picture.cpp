// SPDX-License-Identifier: Apache-2.0
#include "picture/knp_picture.h"

#include <utility>

#include "common/failure.h"
#include "common/input_file.h"
#include "common/knp_format.h"
#include "picture/byte_map.h"

namespace kantero {

std::unique_ptr<KnpPicture> KnpPicture::open(const std::string& path, ColourSpace colourSpace) {
  const int fd = openInputFile(path.c_str());
  if (fd < 0) throw Failure(MessageId::kTempOpen, kExitParameter);
  return read(std::make_unique<FileBytes>(fd), colourSpace);
}

std::unique_ptr<KnpPicture> KnpPicture::read(std::unique_ptr<ByteSource> bytes,
                                             ColourSpace colourSpace) {
  uint8_t headerBytes[kKnpHeaderBytes];
  if (bytes->readAll(headerBytes, kKnpHeaderBytes) != kKnpHeaderBytes) {
    throw Failure(MessageId::kTempRead, kExitUnusableFile);
  }
  if (!hasKnpMagic(headerBytes)) throw Failure(MessageId::kTempAbnormal, kExitUnusableFile);
  const KnpHeader header = decodeKnpHeader(headerBytes);
  if (header.pixelKind != kKnpPalettePicture && header.pixelKind != kKnpGreyPicture) {
    throw Failure(MessageId::kTempAbnormal, kExitUnusableFile);
  }
  // A picture without pixels cannot be laid out.
  if (header.width < 1 || header.height < 1) {
    throw Failure(MessageId::kTempAbnormal, kExitUnusableFile);
  }
  uint8_t palette[kKnpPaletteBytes];
  const bool hasPalette = header.pixelKind == kKnpPalettePicture;
  if (hasPalette && bytes->readAll(palette, kKnpPaletteBytes) != kKnpPaletteBytes) {
    throw Failure(MessageId::kTempRead, kExitUnusableFile);
  }

  std::unique_ptr<KnpPicture> picture(
      new KnpPicture(std::move(bytes), header.width, header.height));
  picture->palette_ = hasPalette;
  if (hasPalette) {
    for (int n = 0; n < 256; ++n) {
      picture->greyOfIndex_[n] =
          greyOf(colourSpace, palette[3 * n], palette[3 * n + 1], palette[3 * n + 2]);
    }
  }
  return picture;
}

KnpPicture::KnpPicture(std::unique_ptr<ByteSource> bytes, int width, int height)
    : FilePicture(std::move(bytes), width, height, width, MessageId::kTempEnded,
                  MessageId::kTempReadError) {}

void KnpPicture::useLevels(const uint8_t (&levelOfGrey)[256]) {
  for (int v = 0; v < 256; ++v) levelOfByte_[v] = levelOfGrey[palette_ ? greyOfIndex_[v] : v];
}

void KnpPicture::sampleRow(const int16_t* columns, int count, uint8_t* levels) {
  const uint8_t* pixels = row();
  // A print exactly as wide as the picture samples column x at column x:
  // the row maps straight through the table.
  if (count == width()) {
    mapBytes(levelOfByte_, pixels, levels, count);
    return;
  }
  for (int x = 0; x < count; ++x) levels[x] = levelOfByte_[pixels[columns[x]]];
}

}  // namespace kantero
