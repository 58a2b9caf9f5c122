// SPDX-License-Identifier: Apache-2.0
// make_raster_seed: writes a small CUPS raster stream of 8-bit grey pages,
// a seed of the filter's fuzz target.
//
//   make_raster_seed OUT.ras [-u] WIDTHxHEIGHT[xCOPIES]...
//
// Each page holds a diagonal ramp; -u writes the stream uncompressed.
// Exits 0 when it is written, 1 otherwise.
#include <cups/raster.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "support/grey_raster_header.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_raster_seed OUT.ras [-u] WIDTHxHEIGHT[xCOPIES]...\n");
    return 1;
  }
  int first = 2;
  cups_mode_t mode = CUPS_RASTER_WRITE_COMPRESSED;
  if (std::strcmp(argv[2], "-u") == 0) {
    mode = CUPS_RASTER_WRITE;
    ++first;
  }
  int fd = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  cups_raster_t* raster = fd < 0 ? nullptr : cupsRasterOpen(fd, mode);
  if (raster == nullptr) return 1;
  bool written = true;
  for (int i = first; i < argc; ++i) {
    unsigned width = 0, height = 0, copies = 1;
    if (std::sscanf(argv[i], "%ux%ux%u", &width, &height, &copies) < 2) return 1;
    cups_page_header2_t header = kantero::testing::greyRasterHeader(width, height, copies);
    std::vector<unsigned char> row(width);
    written = written && cupsRasterWriteHeader2(raster, &header);
    for (unsigned y = 0; y < height && written; ++y) {
      for (unsigned x = 0; x < width; ++x)
        row[x] = static_cast<unsigned char>((x * 7 + y * 3) % 256);
      written = cupsRasterWritePixels(raster, row.data(), width) == width;
    }
  }
  cupsRasterClose(raster);
  return close(fd) == 0 && written ? 0 : 1;
}
