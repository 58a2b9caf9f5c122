// SPDX-License-Identifier: Apache-2.0
#include "picture/raw_rgb.h"

#include <cstring>
#include <utility>

#include "common/failure.h"
#include "common/input_file.h"

namespace kantero {
namespace {

// One grey value per sampled pixel, by the formula, then its level.
template <uint8_t (*grey)(uint8_t, uint8_t, uint8_t)>
void sampleRgb(const uint8_t* row, const int16_t* columns, int count,
               const uint8_t (&levelOfGrey)[256], uint8_t* levels) {
  for (int x = 0; x < count; ++x) {
    const uint8_t* p = row + 3 * columns[x];
    levels[x] = levelOfGrey[grey(p[0], p[1], p[2])];
  }
}

}  // namespace

std::unique_ptr<RawRgbPicture> RawRgbPicture::open(const std::string& path, int width, int height,
                                                   ColourSpace colourSpace) {
  const int fd = openInputFile(path.c_str());
  if (fd < 0) throw Failure(MessageId::kRawOpen, kExitParameter);
  return std::unique_ptr<RawRgbPicture>(
      new RawRgbPicture(std::make_unique<FileBytes>(fd), width, height, colourSpace));
}

RawRgbPicture::RawRgbPicture(std::unique_ptr<ByteSource> bytes, int width, int height,
                             ColourSpace colourSpace)
    : FilePicture(std::move(bytes), width, height, 3 * width, MessageId::kRawEnded,
                  MessageId::kRawReadError),
      colourSpace_(colourSpace) {}

void RawRgbPicture::useLevels(const uint8_t (&levelOfGrey)[256]) {
  std::memcpy(levelOfGrey_, levelOfGrey, sizeof levelOfGrey_);
}

void RawRgbPicture::sampleRow(const int16_t* columns, int count, uint8_t* levels) {
  if (colourSpace_ == kHsv) {
    sampleRgb<greyHsv>(row(), columns, count, levelOfGrey_, levels);
  } else {
    sampleRgb<greyNtsc>(row(), columns, count, levelOfGrey_, levels);
  }
}

}  // namespace kantero
