// SPDX-License-Identifier: Apache-2.0
// make_pwg_job: turns a binary PGM (P5, 8-bit) into a PWG raster job of
// PAGES pages of 8-bit grey at 300 dpi on A4, each page the picture, for
// the printer application's speed script. A picture of A4's printable area
// (2400 x 3100 dots) makes a job that both the printer application and
// rastertokantero print as it is.
//
//   make_pwg_job IN.pgm OUT.pwg PAGES
//
// Exits 0 when the job is written, 1 with a message otherwise.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

#include "ipp/raster_documents.h"

int main(int argc, char** argv) {
  const int pages = argc == 4 ? std::atoi(argv[3]) : 0;
  if (pages < 1) {
    std::fprintf(stderr, "usage: make_pwg_job IN.pgm OUT.pwg PAGES\n");
    return 1;
  }
  std::FILE* in = std::fopen(argv[1], "rb");
  int width = 0, height = 0, maxValue = 0;
  if (in == nullptr || std::fscanf(in, "P5 %d %d %d", &width, &height, &maxValue) != 3 ||
      maxValue != 255 || width <= 0 || height <= 0 || std::fgetc(in) == EOF) {
    std::fprintf(stderr, "make_pwg_job: %s is no 8-bit binary PGM\n", argv[1]);
    return 1;
  }
  std::vector<unsigned char> pixels(size_t(width) * size_t(height));
  if (std::fread(pixels.data(), 1, pixels.size(), in) != pixels.size()) {
    std::fprintf(stderr, "make_pwg_job: %s ends early\n", argv[1]);
    return 1;
  }
  std::fclose(in);
  kantero::testing::RasterDocument job;
  job.pages = pages;
  job.width = width;
  job.height = height;
  job.greyAt = [&](int x, int y, int) -> uint8_t {
    return pixels[size_t(y) * size_t(width) + size_t(x)];
  };
  try {
    kantero::testing::writeRaster(argv[2], job);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_pwg_job: %s\n", e.what());
    return 1;
  }
  return 0;
}
