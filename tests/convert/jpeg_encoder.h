// SPDX-License-Identifier: Apache-2.0
// JPEG files written with libjpeg for the JPEG reader's tests: any size,
// colour layout, sampling, coding, restart interval and APP1 segments, the
// pixels from a function.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// After <cstdio>: jpeglib.h uses FILE undeclared.
#include <jpeglib.h>

namespace kantero::testing {

struct JpegSampling {
  int h, v;
};

struct JpegEncoding {
  int width = 33;
  int height = 21;
  J_COLOR_SPACE input = JCS_RGB;       // JCS_GRAYSCALE, JCS_RGB or JCS_CMYK
  J_COLOR_SPACE stored = JCS_UNKNOWN;  // JCS_UNKNOWN: libjpeg's default for input
  std::vector<JpegSampling> sampling;  // per stored component; empty: libjpeg's default
  bool progressive = false;
  bool arithmetic = false;
  int restartRows = 0;      // a restart interval of this many rows of MCUs
  int restartInterval = 0;  // or of this many MCUs
  int quality = 90;
  std::vector<std::string> app1;  // segment payloads, in order
};

// Sample c of pixel (x, y), c counting the input's components.
using JpegPixel = std::function<uint8_t(int x, int y, int c)>;

inline int componentsOf(J_COLOR_SPACE space) {
  return space == JCS_GRAYSCALE ? 1 : space == JCS_CMYK ? 4 : 3;
}

inline std::string encodeJpeg(const JpegEncoding& settings, const JpegPixel& pixel) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = JDIMENSION(settings.width);
  cinfo.image_height = JDIMENSION(settings.height);
  cinfo.input_components = componentsOf(settings.input);
  cinfo.in_color_space = settings.input;
  jpeg_set_defaults(&cinfo);
  if (settings.stored != JCS_UNKNOWN) jpeg_set_colorspace(&cinfo, settings.stored);
  jpeg_set_quality(&cinfo, settings.quality, TRUE);
  for (size_t c = 0; c < settings.sampling.size(); ++c) {
    cinfo.comp_info[c].h_samp_factor = settings.sampling[c].h;
    cinfo.comp_info[c].v_samp_factor = settings.sampling[c].v;
  }
  if (settings.progressive) jpeg_simple_progression(&cinfo);
  cinfo.arith_code = settings.arithmetic ? TRUE : FALSE;
  cinfo.restart_in_rows = settings.restartRows;
  cinfo.restart_interval = unsigned(settings.restartInterval);
  jpeg_start_compress(&cinfo, TRUE);
  for (const std::string& payload : settings.app1) {
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(payload.data()),
                      unsigned(payload.size()));
  }
  const int components = cinfo.input_components;
  std::vector<uint8_t> row(size_t(settings.width) * size_t(components));
  while (cinfo.next_scanline < cinfo.image_height) {
    const int y = int(cinfo.next_scanline);
    for (int x = 0; x < settings.width; ++x) {
      for (int c = 0; c < components; ++c) row[size_t(x * components + c)] = pixel(x, y, c);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::string bytes(reinterpret_cast<char*>(buffer), size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return bytes;
}

}  // namespace kantero::testing
