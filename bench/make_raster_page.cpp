// SPDX-License-Identifier: Apache-2.0
// make_raster_page: turns a binary PGM (P5, 8-bit) into a CUPS raster page
// of 8-bit grey at 300 dpi, compressed as CUPS's own converters write it,
// for the filter's speed script.
//
//   make_raster_page IN.pgm OUT.ras
//
// Exits 0 when the raster is written, 1 with a message otherwise.
#include <cups/raster.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "support/grey_raster_header.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_raster_page IN.pgm OUT.ras\n");
    return 1;
  }
  std::FILE* in = std::fopen(argv[1], "rb");
  unsigned width = 0, height = 0, maxValue = 0;
  if (in == nullptr || std::fscanf(in, "P5 %u %u %u", &width, &height, &maxValue) != 3 ||
      maxValue != 255 || std::fgetc(in) == EOF) {
    std::fprintf(stderr, "make_raster_page: %s is no 8-bit binary PGM\n", argv[1]);
    return 1;
  }
  std::vector<unsigned char> pixels(size_t{width} * height);
  if (std::fread(pixels.data(), 1, pixels.size(), in) != pixels.size()) {
    std::fprintf(stderr, "make_raster_page: %s ends early\n", argv[1]);
    return 1;
  }
  std::fclose(in);
  int fd = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  cups_raster_t* raster = fd < 0 ? nullptr : cupsRasterOpen(fd, CUPS_RASTER_WRITE_COMPRESSED);
  if (raster == nullptr) {
    std::fprintf(stderr, "make_raster_page: cannot write %s\n", argv[2]);
    return 1;
  }
  cups_page_header2_t header = kantero::testing::greyRasterHeader(width, height);
  header.PageSize[0] = 595;
  header.PageSize[1] = 842;
  bool written = cupsRasterWriteHeader2(raster, &header) &&
                 cupsRasterWritePixels(raster, pixels.data(), pixels.size()) == pixels.size();
  cupsRasterClose(raster);
  if (close(fd) != 0 || !written) {
    std::fprintf(stderr, "make_raster_page: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
