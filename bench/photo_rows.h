// SPDX-License-Identifier: Apache-2.0
// Rows from a real photograph, for the benchmarks: the sample photograph
// decoded, turned grey and scaled by nearest-neighbour sampling to any size,
// and those rows mapped through the default density table, as a picture
// source would.
#pragma once

#include <cstdint>
#include <vector>

namespace kantero::bench {

// The JPEG photograph at `path`, decoded to grey by libjpeg (0 black .. 255
// white) and sampled to `width` x `rows` pixels: output pixel (x, y) is
// source pixel (x * sourceWidth / width, y * sourceHeight / rows), so the
// picture is stretched to the new proportions, never cropped. Rows follow
// each other without padding. Throws std::runtime_error when the file cannot
// be opened; libjpeg ends the process on a damaged file.
std::vector<uint8_t> photoGreyRows(const char* path, int width, int rows);

// The bundled sample photograph the same way.
std::vector<uint8_t> photoGreyRows(int width, int rows);

// `rows` rows of `width` levels each (0..64), one row after the other: the
// sample photograph's grey rows through the level table of density curve 3
// for Knuth dithering.
std::vector<uint8_t> photoLevelRows(int width, int rows);

}  // namespace kantero::bench
