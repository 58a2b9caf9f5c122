// SPDX-License-Identifier: Apache-2.0
// Reads a PNG back with libpng, for the view tests: its header facts and
// its pixels as 0/1 values, so that a test can compare every dot.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kantero::view::testing {

struct PngPicture {
  bool read = false;  // false when the file is missing or not a PNG libpng takes
  uint32_t width = 0;
  uint32_t height = 0;
  int bitDepth = 0;
  int colourType = -1;
  int interlace = -1;
  // One byte per pixel, row by row: the grey sample as stored (0 or 1 for a
  // 1-bit picture: 0 black, 1 white).
  std::vector<uint8_t> pixels;

  bool black(uint32_t x, uint32_t y) const { return pixels[size_t{y} * width + x] == 0; }
};

// Fills picture from the open file; false when libpng refuses it. Keeps the
// C++ objects in the caller's frame, out of reach of libpng's longjmp.
inline bool readPngInto(std::FILE* file, PngPicture* picture, std::vector<uint8_t>* row) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  picture->width = png_get_image_width(png, info);
  picture->height = png_get_image_height(png, info);
  picture->bitDepth = png_get_bit_depth(png, info);
  picture->colourType = png_get_color_type(png, info);
  picture->interlace = png_get_interlace_type(png, info);
  // One sample per byte, values kept as stored (no scaling to 0..255).
  if (picture->bitDepth < 8) png_set_packing(png);
  png_read_update_info(png, info);
  row->resize(png_get_rowbytes(png, info));
  picture->pixels.resize(size_t{picture->width} * picture->height);
  for (uint32_t y = 0; y < picture->height; ++y) {
    png_read_row(png, row->data(), nullptr);
    for (uint32_t x = 0; x < picture->width; ++x) {
      picture->pixels[size_t{y} * picture->width + x] = (*row)[x];
    }
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

inline PngPicture readPng(const std::string& path) {
  PngPicture picture;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return picture;
  std::vector<uint8_t> row;
  bool read = readPngInto(file, &picture, &row);
  std::fclose(file);
  if (!read) return PngPicture{};
  picture.read = true;
  return picture;
}

}  // namespace kantero::view::testing
