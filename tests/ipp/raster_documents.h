// SPDX-License-Identifier: Apache-2.0
// Raster documents for the printer application's tests, written with
// libcups as a client's own software writes them: PWG raster (sgray_8,
// black_8, black_1, srgb_8) and Apple raster, of any size, with a test
// pattern whose part at any offset can be written on its own, so that a
// full sheet and the printable area cut from it are two documents of the
// same dots.
#pragma once

#include <cups/raster.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kantero::testing {

enum class RasterType { kSgray8, kBlack8, kBlack1, kSrgb8 };

// The grey (0 black .. 255 white) of dot (x, y) of page `page` (1, 2,
// ...): white bands at the top, the bottom and the left of a sheet, and
// between them slanted ramps that differ from page to page, so that every
// halftoner gives dots of every kind and blank rows lead and trail.
inline uint8_t patternGrey(int x, int y, int page, int sheetHeight) {
  if (y < 260 || y >= sheetHeight - 300 || x < 90) return 255;
  return static_cast<uint8_t>((x * 5 + y * 3 + page * 40) % 256);
}

struct RasterDocument {
  RasterType type = RasterType::kSgray8;
  bool apple = false;  // Apple raster (image/urf) instead of PWG raster
  int pages = 1;
  int width = 0;   // dots
  int height = 0;  // dots
  int dpi = 300;
  // The part of the pattern's sheet the document holds: its dot (0, 0) is
  // the sheet's (left, top); the sheet is sheetHeight rows tall.
  int left = 0;
  int top = 0;
  int sheetHeight = 0;  // 0: the document's own height
  int copies = 1;       // what each page header asks for (NumCopies)
  // The grey of dot (x, y) of page p, when not the pattern's.
  std::function<uint8_t(int x, int y, int page)> greyAt;
};

inline const char* typeName(RasterType type) {
  switch (type) {
    case RasterType::kSgray8: return "sgray_8";
    case RasterType::kBlack8: return "black_8";
    case RasterType::kBlack1: return "black_1";
    case RasterType::kSrgb8: return "srgb_8";
  }
  return "sgray_8";
}

inline void writeRaster(const std::string& path, const RasterDocument& d) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot write " + path);
  cups_raster_t* raster =
      cupsRasterOpen(fd, d.apple ? CUPS_RASTER_WRITE_APPLE : CUPS_RASTER_WRITE_PWG);
  cups_page_header2_t header;
  cupsRasterInitPWGHeader(&header, pwgMediaForPWG("iso_a4_210x297mm"), typeName(d.type), d.dpi,
                          d.dpi, "one-sided", "normal");
  header.cupsWidth = static_cast<unsigned>(d.width);
  header.cupsHeight = static_cast<unsigned>(d.height);
  header.cupsBytesPerLine = (header.cupsWidth * header.cupsBitsPerPixel + 7) / 8;
  header.PageSize[0] = static_cast<unsigned>(d.width * 72 / d.dpi);
  header.PageSize[1] = static_cast<unsigned>(d.height * 72 / d.dpi);
  header.cupsPageSizeName[0] = '\0';
  header.cupsInteger[CUPS_RASTER_PWG_TotalPageCount] = static_cast<unsigned>(d.pages);
  header.NumCopies = static_cast<unsigned>(d.copies);
  const int sheetHeight = d.sheetHeight > 0 ? d.sheetHeight : d.height;
  std::vector<unsigned char> row(header.cupsBytesPerLine);
  for (int page = 1; page <= d.pages; ++page) {
    cupsRasterWriteHeader2(raster, &header);
    for (int y = 0; y < d.height; ++y) {
      std::fill(row.begin(), row.end(), 0);
      for (int x = 0; x < d.width; ++x) {
        const uint8_t grey = d.greyAt ? d.greyAt(x + d.left, y + d.top, page)
                                      : patternGrey(x + d.left, y + d.top, page, sheetHeight);
        switch (d.type) {
          case RasterType::kSgray8: row[x] = grey; break;
          case RasterType::kBlack8: row[x] = static_cast<unsigned char>(255 - grey); break;
          case RasterType::kBlack1:
            if (grey < 128) row[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
            break;
          case RasterType::kSrgb8: row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = grey; break;
        }
      }
      cupsRasterWritePixels(raster, row.data(), header.cupsBytesPerLine);
    }
  }
  cupsRasterClose(raster);
  close(fd);
}

}  // namespace kantero::testing
