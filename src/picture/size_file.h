// SPDX-License-Identifier: Apache-2.0
// The size file (.fal) of a raw RGB picture: a text file whose second line
// gives the width and the height in pixels.
#pragma once

#include <string>

namespace kantero {

struct PictureSize {
  int width;
  int height;
};

// Reads the size file at path. Line 1 is ignored; line 2 must begin with
// two integers ("%d %d"; anything behind them is ignored). Each line read
// takes at most 127 bytes, so a longer line 1 spills into the second read.
// Throws Failure with kExitUnusableFile: "ＦＡＬファイルをオープンできません。"
// when the file cannot be opened or is a folder, "ＦＡＬファイルを読み込めません。"
// when it has no second line, "ＦＡＬファイルが正しく有りません。" when its
// second line does not give two sizes of 1 to 32767.
PictureSize readSizeFile(const std::string& path);

}  // namespace kantero
