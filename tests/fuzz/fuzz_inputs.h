// SPDX-License-Identifier: Apache-2.0
// How a fuzz input becomes a run, shared by the fuzz targets and the test
// that replays the kept findings (tests/fuzz_regressions), so that both
// feed an input through the same code the same way.
//
//   command_line   the arguments, separated by zero bytes
//   knp_picture    one line of options (split at blanks and tabs), a line
//                  feed, then the KNP file, printed as the last argument
//   size_file      the size file S.fal of the raw picture S.Q0 (rawPixels()),
//                  printed by "kantero -x40 -y30 -d4 FOLDER/S"
//   dither_file    the dither file T.dth of the picture T.KNP
//                  (smallKnpPicture()), printed by "kantero -d0 -x40 -y30
//                  FOLDER/T.KNP"
//   density_file   the density file T.gma, the same with -g0
//   stream_reader  a printer byte stream, read by the preview
//   bmp, gif, jpeg, mag, pi, tiff
//                  a picture file, converted to a KNP picture file
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/pictures.h"

namespace kantero::fuzzing {

// command_line: an empty input is no arguments at all.
inline std::vector<std::string> commandLineArguments(std::string_view input) {
  std::vector<std::string> arguments;
  if (input.empty()) return arguments;
  arguments.emplace_back();
  for (char c : input) {
    if (c == '\0') {
      arguments.emplace_back();
    } else {
      arguments.back() += c;
    }
  }
  return arguments;
}

// knp_picture: the options of the first line; *rest is the offset of the
// file behind it (the end of the input when there is no line feed).
inline std::vector<std::string> optionsLine(std::string_view input, size_t* rest) {
  size_t end = input.find('\n');
  if (end == std::string_view::npos) end = input.size();
  *rest = end < input.size() ? end + 1 : end;
  std::vector<std::string> arguments;
  std::string current;
  for (size_t i = 0; i <= end; ++i) {
    bool blank = i == end || input[i] == ' ' || input[i] == '\t' || input[i] == '\0';
    if (!blank) {
      current += input[i];
    } else if (!current.empty()) {
      arguments.push_back(current);
      current.clear();
    }
  }
  return arguments;
}

// size_file: the raw picture beside the size file, 64 KiB of colour ramps.
inline std::string rawPixels() {
  std::string pixels(65536, '\0');
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<char>((i * 7 + i / 3) % 256);
  return pixels;
}

// dither_file, density_file: a grey KNP picture of 32 x 24 pixels, ramps
// inside a black frame.
inline std::string smallKnpPicture() {
  constexpr int kWidth = 32, kHeight = 24;
  testing::Bytes pixels;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      bool frame = x == 0 || y == 0 || x == kWidth - 1 || y == kHeight - 1;
      pixels.push_back(static_cast<uint8_t>(frame ? 0 : (x * 8 + y * 4) % 256));
    }
  }
  return testing::knpGrey(kWidth, kHeight, pixels);
}

}  // namespace kantero::fuzzing
