// SPDX-License-Identifier: Apache-2.0
// What the end-to-end pictures are made of, and the level each of their
// greys prints at, worked out by hand, so that an expected page owes
// nothing to kantero's code nor to a second copy of it.
//
// A grey picture takes its pixels from the swatch greys, a raw RGB or
// palette picture from the swatch colours, laid out by swatchPattern(); the
// levels of those few greys under each density curve a test uses are the
// tables below.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

#include "support/bytes.h"

namespace kantero::cli {

using kantero::testing::Bytes;

// The greys whose levels are worked out below: the greys of the swatch
// colours under either formula.
inline constexpr std::array<int, 8> kSwatchGreys = {0, 26, 51, 77, 85, 128, 153, 255};

// A colour and its grey under -s0, NTSC (3R + 6G + B + 5) div 10, and under
// -s1, HSV (R + G + B + 1) div 3.
struct Colour {
  uint8_t r, g, b;
  int ntsc, hsv;
};

inline constexpr std::array<Colour, 7> kSwatchColours = {{
    {0, 0, 0, 0, 0},            // black: 5 div 10, 1 div 3
    {255, 255, 255, 255, 255},  // white: 2555 div 10, 766 div 3
    {255, 0, 0, 77, 85},        // red: 770 div 10, 256 div 3
    {0, 255, 0, 153, 85},       // green: 1535 div 10, 256 div 3
    {0, 0, 255, 26, 85},        // blue: 260 div 10, 256 div 3
    {128, 128, 128, 128, 128},  // 1285 div 10, 385 div 3
    {51, 51, 51, 51, 51},       // 515 div 10, 154 div 3
}};

// Grey -> level, for the greys of kSwatchGreys.
using Levels = std::map<int, int>;

inline Levels swatchLevels(const std::array<int, 8>& levels) {
  Levels byGrey;
  for (size_t k = 0; k < kSwatchGreys.size(); ++k) byGrey[kSwatchGreys[k]] = levels[k];
  return byGrey;
}

// The levels of the swatch greys under the built-in curves the tests use.
// Curve n of set A serves -d0, -d1 and -d2; curve n of set B serves -d3
// and -d4. A curve is six knots, the corrected greys at the greys 0, 51,
// 102, 153, 204 and 255. The grey 51·s + j lies between the knots Ks and
// Ks+1; its corrected grey is c = ((51 − j)·Ks + j·Ks+1) div 51 and its
// level c·65 div 256; grey 255 is always level 64. For grey 26 under A3:
// c = (25·3 + 26·60) div 51 = 1635 div 51 = 32, level = 2080 div 256 = 8.
//
//   curve  knots                     grey   0   26   51   77   85  128  153  255
//   A3     3 60 115 165 210 255      c      3   32   60   88   96  140  165
//                                    level  0    8   15   22   24   35   41   64
//   A8     40 90 135 180 220 255     c     40   65   90  112  120  157  180
//                                    level 10   16   22   28   30   39   45   64
//   B1     0 51 102 153 204 255      c      0   26   51   77   85  128  153
//                                    level  0    6   12   19   21   32   38   64
//   B3     50 91 132 173 214 255     c     50   70   91  111  118  152  173
//                                    level 12   17   23   28   29   38   43   64
//   B6     90 130 170 200 230 255    c     90  110  130  150  156  185  200
//                                    level 22   27   33   38   39   46   50   64
//   B7     100 140 180 210 235 255   c    100  120  140  160  166  195  210
//                                    level 25   30   35   40   42   49   53   64
//   B10    140 170 195 215 235 255   c    140  155  170  182  186  205  215
//                                    level 35   39   43   46   47   52   54   64
inline const Levels kCurveA3 = swatchLevels({0, 8, 15, 22, 24, 35, 41, 64});
inline const Levels kCurveA8 = swatchLevels({10, 16, 22, 28, 30, 39, 45, 64});
inline const Levels kCurveB1 = swatchLevels({0, 6, 12, 19, 21, 32, 38, 64});
inline const Levels kCurveB3 = swatchLevels({12, 17, 23, 28, 29, 38, 43, 64});
inline const Levels kCurveB6 = swatchLevels({22, 27, 33, 38, 39, 46, 50, 64});
inline const Levels kCurveB7 = swatchLevels({25, 30, 35, 40, 42, 49, 53, 64});
inline const Levels kCurveB10 = swatchLevels({35, 39, 43, 46, 47, 52, 54, 64});

// The level of a grey; a grey the table lacks is a mistake of the test.
inline int levelOf(const Levels& levels, int grey) {
  auto found = levels.find(grey);
  if (found == levels.end()) {
    throw std::logic_error("no level worked out for grey " + std::to_string(grey));
  }
  return found->second;
}

// The swatch of pixel (x, y) of a picture that uses `count` swatches: a
// different one for each neighbour across and down, repeating every
// `count` columns and shifted by two each row.
inline Bytes swatchPattern(int width, int height, int count) {
  Bytes indices;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) indices.push_back(static_cast<uint8_t>((x + 2 * y) % count));
  }
  return indices;
}

// A grey picture of the NTSC greys of the swatch colours (all swatch greys
// but 85, the HSV grey of the three primaries).
inline Bytes swatchGreyPixels(int width, int height) {
  static constexpr std::array<uint8_t, 7> kGreys = {0, 26, 51, 77, 128, 153, 255};
  Bytes pixels;
  for (uint8_t k : swatchPattern(width, height, 7)) pixels.push_back(kGreys[k]);
  return pixels;
}

// A picture of swatch colours, as the RGB bytes of a raw RGB picture and
// as its greys under a colour space (-s).
inline Bytes swatchRgb(const Bytes& colourIndices) {
  Bytes rgb;
  for (uint8_t k : colourIndices) {
    rgb.insert(rgb.end(), {kSwatchColours[k].r, kSwatchColours[k].g, kSwatchColours[k].b});
  }
  return rgb;
}

inline Bytes swatchGreys(const Bytes& colourIndices, int colourSpace) {
  Bytes greys;
  for (uint8_t k : colourIndices) {
    const Colour& c = kSwatchColours[k];
    greys.push_back(static_cast<uint8_t>(colourSpace == 0 ? c.ntsc : c.hsv));
  }
  return greys;
}

// A palette for palette pictures: swatch colour k at entry kPaletteEntry[k],
// and every other entry the grey of its own number, so that a wrong index
// prints another grey.
inline constexpr std::array<uint8_t, 7> kPaletteEntry = {3, 40, 77, 114, 151, 188, 225};

inline Bytes swatchPalette() {
  Bytes palette;
  for (int n = 0; n < 256; ++n) palette.insert(palette.end(), 3, static_cast<uint8_t>(n));
  for (size_t k = 0; k < kSwatchColours.size(); ++k) {
    const Colour& c = kSwatchColours[k];
    palette[3 * kPaletteEntry[k]] = c.r;
    palette[3 * kPaletteEntry[k] + 1] = c.g;
    palette[3 * kPaletteEntry[k] + 2] = c.b;
  }
  return palette;
}

// The palette indices of a picture of swatch colours.
inline Bytes paletteIndices(const Bytes& colourIndices) {
  Bytes indices;
  for (uint8_t k : colourIndices) indices.push_back(kPaletteEntry[k]);
  return indices;
}

}  // namespace kantero::cli
