// SPDX-License-Identifier: Apache-2.0
#include "photo_rows.h"

#include <cstdio>
#include <stdexcept>
#include <string>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "halftone/density.h"

namespace kantero::bench {

std::vector<uint8_t> photoGreyRows(const char* path, int width, int rows) {
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) throw std::runtime_error(std::string("cannot open ") + path);
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_GRAYSCALE;
  jpeg_start_decompress(&info);
  const int sw = static_cast<int>(info.output_width), sh = static_cast<int>(info.output_height);
  std::vector<uint8_t> grey(static_cast<size_t>(sw) * sh);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = grey.data() + static_cast<size_t>(info.output_scanline) * sw;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(file);

  std::vector<uint8_t> sampled(static_cast<size_t>(width) * rows);
  for (int y = 0; y < rows; ++y) {
    const uint8_t* source = grey.data() + static_cast<size_t>(int64_t{y} * sh / rows) * sw;
    uint8_t* out = sampled.data() + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) out[x] = source[int64_t{x} * sw / width];
  }
  return sampled;
}

std::vector<uint8_t> photoGreyRows(int width, int rows) {
  return photoGreyRows(KANTERO_SAMPLE_PHOTO, width, rows);
}

std::vector<uint8_t> photoLevelRows(int width, int rows) {
  std::vector<uint8_t> levels = photoGreyRows(width, rows);
  const LevelTable table = levelTableForCurve(3, HalftoneMethod::kKnuth);
  for (uint8_t& v : levels) v = table.levelOfGrey[v];
  return levels;
}

}  // namespace kantero::bench
