// SPDX-License-Identifier: Apache-2.0
// Picture files for kantero, built byte by byte: KNP headers, grey and
// palette KNP files, raw RGB pixels with their size file, and the patterned
// pictures that the printer and fault tests print and compare run against
// run. (The KNP file is described in doc/knp-format.md: "ZORVIK", width,
// height and pixel kind as 16-bit values low byte first, for kind 0 a
// palette of 256 RGB entries, then one byte per pixel.)
#pragma once

#include <string>

#include "support/bytes.h"

namespace kantero::testing {

inline constexpr int kKnpPalette = 0;  // pixel kind: palette indices
inline constexpr int kKnpGrey = 8;     // pixel kind: grey values

inline std::string knpHeader(int width, int height, int kind, const std::string& magic = "ZORVIK") {
  return magic + le16(width) + le16(height) + le16(kind);
}

inline std::string knpGrey(int width, int height, const Bytes& pixels) {
  return knpHeader(width, height, kKnpGrey) + bytesOf(pixels);
}

// palette: 768 bytes, entry n at 3n.
inline std::string knpPalette(int width, int height, const Bytes& palette, const Bytes& pixels) {
  return knpHeader(width, height, kKnpPalette) + bytesOf(palette) + bytesOf(pixels);
}

// A size file for a raw RGB picture: a first line kantero skips, then the
// width and the height.
inline std::string sizeFile(int width, int height) {
  return "picture\r\n" + std::to_string(width) + " " + std::to_string(height) + "\r\n";
}

// A grey KNP picture: a diagonal ramp inside a dark frame two pixels wide,
// so that dithering gives every kind of row.
inline std::string knpGreyPicture(int width, int height) {
  Bytes pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      bool frame = x < 2 || y < 2 || x >= width - 2 || y >= height - 2;
      pixels.push_back(
          static_cast<uint8_t>(frame ? 10 : (x * 255 / width + y * 64 / height) % 256));
    }
  }
  return knpGrey(width, height, pixels);
}

// A palette KNP picture: a palette of greys from white to black, and
// indices that step by 13.
inline std::string knpPalettePicture(int width, int height) {
  Bytes palette, pixels;
  for (int n = 0; n < 256; ++n) palette.insert(palette.end(), 3, static_cast<uint8_t>(255 - n));
  for (int i = 0; i < width * height; ++i) pixels.push_back(static_cast<uint8_t>((i * 13) % 256));
  return knpPalette(width, height, palette, pixels);
}

// Raw RGB pixels of a width x height picture: colour ramps.
inline std::string rawRgbPicture(int width, int height) {
  std::string pixels;
  for (int i = 0; i < width * height; ++i) {
    pixels += static_cast<char>(i % 256);
    pixels += static_cast<char>((i * 3) % 256);
    pixels += static_cast<char>(255 - i % 256);
  }
  return pixels;
}

}  // namespace kantero::testing
