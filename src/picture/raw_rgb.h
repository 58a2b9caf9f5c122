// SPDX-License-Identifier: Apache-2.0
// The raw RGB picture (.Q0 or .RGB): rows of 3-byte pixels (red, green,
// blue) from the top row down, no header, no padding. Its size comes from
// its size file (size_file.h).
#pragma once

#include <memory>
#include <string>

#include "common/grey_formula.h"
#include "picture/file_picture.h"

namespace kantero {

class RawRgbPicture final : public FilePicture {
 public:
  // Opens the picture at path, of width x height pixels (each 1..32767),
  // whose colours become grey by colourSpace. Throws Failure with
  // "入力Ｑ０ファイルをオープンできません。" (kExitParameter) when it cannot be
  // opened or is a folder. A row longer than the row buffer (a picture
  // wider than 8192 pixels) cannot be read: the first row then fails as the
  // file ending early.
  static std::unique_ptr<RawRgbPicture> open(const std::string& path, int width, int height,
                                             ColourSpace colourSpace);

  void useLevels(const uint8_t (&levelOfGrey)[256]) override;
  void sampleRow(const int16_t* columns, int count, uint8_t* levels) override;

 private:
  RawRgbPicture(std::unique_ptr<ByteSource> bytes, int width, int height, ColourSpace colourSpace);

  ColourSpace colourSpace_;
  uint8_t levelOfGrey_[256] = {};
};

}  // namespace kantero
