// SPDX-License-Identifier: Apache-2.0
// Pixels with alpha laid on white paper, for the readers of formats with
// an alpha channel (PNG, WebP, HEIF).
//
// Paper is white, so a transparent pixel prints as nothing. With straight
// (unassociated) alpha a colour value c of opacity a becomes
//   (c * a + 255 * (255 - a) + 127) / 255,
// the rounded mix of c and white; with premultiplied (associated) alpha the
// colour already holds c * a / 255, and white adds 255 - a (at most 255).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace kantero::convert {

inline uint8_t overWhite(unsigned colour, unsigned alpha) {
  return static_cast<uint8_t>((colour * alpha + 255 * (255 - alpha) + 127) / 255);
}

inline uint8_t premultipliedOverWhite(unsigned colour, unsigned alpha) {
  return static_cast<uint8_t>(std::min(255u, colour + 255 - alpha));
}

// width grey-alpha pairs into width grey values; in and out may be the same.
inline void greyAlphaOverWhite(const uint8_t* in, uint8_t* out, size_t width) {
  for (size_t x = 0; x < width; ++x) out[x] = overWhite(in[2 * x], in[2 * x + 1]);
}

// width RGBA pixels into width RGB pixels; in and out may be the same.
inline void rgbaOverWhite(const uint8_t* in, uint8_t* out, size_t width, bool premultiplied) {
  for (size_t x = 0; x < width; ++x) {
    const uint8_t* p = in + 4 * x;
    uint8_t* q = out + 3 * x;
    const unsigned a = p[3];
    if (a == 255) {
      q[0] = p[0], q[1] = p[1], q[2] = p[2];
    } else if (premultiplied) {
      q[0] = premultipliedOverWhite(p[0], a);
      q[1] = premultipliedOverWhite(p[1], a);
      q[2] = premultipliedOverWhite(p[2], a);
    } else {
      q[0] = overWhite(p[0], a);
      q[1] = overWhite(p[1], a);
      q[2] = overWhite(p[2], a);
    }
  }
}

}  // namespace kantero::convert
