// SPDX-License-Identifier: Apache-2.0
// The KNP picture file (common/knp_format.h): kantero's own picture format,
// written by the converters and readable directly.
#pragma once

#include <memory>
#include <string>

#include "common/grey_formula.h"
#include "picture/file_picture.h"

namespace kantero {

class KnpPicture final : public FilePicture {
 public:
  // Opens the KNP picture at path and reads its header and, for a palette
  // picture, its palette, whose colours become grey by colourSpace. Checks,
  // in this order: the file opens and is no folder
  // ("テンポラリーファイルをオープンできません。", kExitParameter); the header
  // can be read ("テンポラリーファイルを読み込めません。"); it starts with
  // "ZORVIK", its pixel kind is 0 or 8 and its width and height are at
  // least 1 ("テンポラリーファイルの内容が異常です。"); a palette is complete
  // ("テンポラリーファイルを読み込めません。"); the last three with
  // kExitUnusableFile. Each check throws Failure.
  static std::unique_ptr<KnpPicture> open(const std::string& path, ColourSpace colourSpace);

  // Reads a KNP picture from bytes (a file opened already, or a converter's
  // output as it comes), with the checks of open() after the first and
  // their failures; the picture owns bytes from now on.
  static std::unique_ptr<KnpPicture> read(std::unique_ptr<ByteSource> bytes,
                                          ColourSpace colourSpace);

  void useLevels(const uint8_t (&levelOfGrey)[256]) override;
  void sampleRow(const int16_t* columns, int count, uint8_t* levels) override;

 private:
  KnpPicture(std::unique_ptr<ByteSource> bytes, int width, int height);

  bool palette_ = false;
  uint8_t greyOfIndex_[256] = {};
  // The level of each possible pixel byte: through the palette's grey for
  // a palette picture, the byte itself as the grey value otherwise. Built
  // once per picture, so that each dot costs a single lookup.
  uint8_t levelOfByte_[256] = {};
};

}  // namespace kantero
