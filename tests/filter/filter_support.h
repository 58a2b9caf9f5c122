// SPDX-License-Identifier: Apache-2.0
// What the filter tests share: CUPS raster streams made with libcups's own
// writer, the built rastertokantero run on them, and the pages of a printer
// stream decoded by kantero-view's reader (which shares no code with the
// encoder) as rows of dots.
#pragma once

#include <cups/raster.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "stream_reader.h"
#include "support/driver_density.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace kantero::testing {

inline std::string filterProgram() { return binFolder() + "/rastertokantero"; }

// One page of a raster: its size and one byte per pixel (what a colour
// space other than grey or a depth other than 8 makes of them is the
// writer's business: the bytes are written as they are).
struct RasterPage {
  unsigned width = 0;
  unsigned height = 0;
  std::string pixels;  // bytesPerLine * height bytes
  cups_cspace_t colourSpace = CUPS_CSPACE_W;
  unsigned bitsPerColor = 8;
  unsigned bitsPerPixel = 8;
  unsigned bytesPerLine = 0;  // 0: the width
  unsigned copies = 1;
  unsigned resolution = 300;
  // The number in the colour order field, which a damaged stream can make
  // one that names no order.
  unsigned colourOrder = CUPS_ORDER_CHUNKED;
};

inline RasterPage greyPage(unsigned width, unsigned height, const std::string& grey) {
  RasterPage page;
  page.width = width;
  page.height = height;
  page.pixels = grey;
  return page;
}

// A grey picture of width x height with white bands of `band` rows at the
// top and bottom, and between them a diagonal ramp with a dark frame, so
// that dithering meets every kind of row and error diffusion carries error
// into the white rows below the picture.
inline std::string bandedGrey(int width, int height, int band) {
  std::string grey(static_cast<size_t>(width) * height, '\xff');
  for (int y = band; y < height - band; ++y) {
    for (int x = 0; x < width; ++x) {
      bool frame = x < 2 || y < band + 2 || x >= width - 2 || y >= height - band - 2;
      grey[static_cast<size_t>(y) * width + x] =
          static_cast<char>(frame ? 10 : (x * 255 / width + y * 64 / height) % 256);
    }
  }
  return grey;
}

// The raster stream of the pages, as libcups writes it in mode.
inline std::string rasterStream(const std::vector<RasterPage>& pages,
                                cups_mode_t mode = CUPS_RASTER_WRITE_COMPRESSED) {
  TempFolder folder;
  const std::string path = folder.file("page.ras");
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  EXPECT_GE(fd, 0);
  cups_raster_t* raster = cupsRasterOpen(fd, mode);
  EXPECT_NE(raster, nullptr);
  for (const RasterPage& page : pages) {
    cups_page_header2_t header{};
    header.cupsWidth = page.width;
    header.cupsHeight = page.height;
    header.cupsBitsPerColor = page.bitsPerColor;
    header.cupsBitsPerPixel = page.bitsPerPixel;
    header.cupsBytesPerLine = page.bytesPerLine != 0 ? page.bytesPerLine : page.width;
    std::memcpy(&header.cupsColorOrder, &page.colourOrder, sizeof page.colourOrder);
    header.cupsColorSpace = page.colourSpace;
    header.cupsNumColors = 1;
    header.NumCopies = page.copies;
    header.HWResolution[0] = header.HWResolution[1] = page.resolution;
    header.PageSize[0] = page.width * 72 / page.resolution;
    header.PageSize[1] = page.height * 72 / page.resolution;
    EXPECT_TRUE(cupsRasterWriteHeader2(raster, &header));
    std::string pixels = page.pixels;
    if (!pixels.empty()) {
      EXPECT_EQ(cupsRasterWritePixels(raster, reinterpret_cast<unsigned char*>(pixels.data()),
                                      static_cast<unsigned>(pixels.size())),
                pixels.size());
    }
  }
  cupsRasterClose(raster);
  close(fd);
  return folder.read("page.ras");
}

// Runs the filter on the raster bytes (as its file argument) with the job
// options given and the environment's PPD unset unless ppd is given.
inline RunResult runFilter(const std::string& raster, const std::string& options = "",
                           const std::string& ppd = "", const std::string& copies = "1") {
  TempFolder folder;
  folder.write("job.ras", raster);
  RunOptions run;
  run.environment["PPD"] = ppd.empty() ? std::nullopt : std::optional<std::string>(ppd);
  run.timeLimitSeconds = 20;
  return runProgram(filterProgram(),
                    {"1", "user", "title", copies, options, folder.file("job.ras")}, run);
}

// A decoded page: its rows of dots, each as (width + 7) / 8 bytes.
struct DotPage {
  int width = 0;
  std::vector<std::string> rows;
  bool ejected = false;
};

struct DecodedStream {
  view::StreamSummary summary;
  std::vector<DotPage> pages;
};

inline DecodedStream decodeStream(const std::string& stream, int width) {
  struct Sink : view::PageSink {
    int width;
    std::vector<DotPage>* pages;
    bool takePage(const view::Page& page) override {
      DotPage dots;
      dots.width = page.width();
      dots.ejected = page.ejected();
      const int bytes = (width + 7) / 8;
      std::string row(static_cast<size_t>(bytes), '\0');
      for (int32_t y = 0; y < page.height(); ++y) {
        page.drawRow(y, reinterpret_cast<uint8_t*>(row.data()), bytes);
        dots.rows.push_back(row);
      }
      pages->push_back(std::move(dots));
      return true;
    }
  };
  DecodedStream decoded;
  Sink sink;
  sink.width = width;
  sink.pages = &decoded.pages;
  decoded.summary =
      view::readStream(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(), &sink);
  return decoded;
}

// Whether dot x of a decoded row is inked (false beyond the row).
inline bool dotInked(const std::string& row, int x) {
  return x >= 0 && static_cast<size_t>(x / 8) < row.size() &&
         (static_cast<uint8_t>(row[static_cast<size_t>(x / 8)]) & (0x80 >> (x % 8))) != 0;
}

inline bool blankRow(const std::string& row) {
  return row.find_first_not_of('\0') == std::string::npos;
}

// The filter's page matches kantero's: the same rows where the filter sent
// any, kantero's rows below them all blank, and the filter's last row not
// blank (it leaves out the blank rows at the bottom).
inline ::testing::AssertionResult sameRowsAsKantero(const DotPage& filter, const DotPage& kantero) {
  if (filter.rows.size() > kantero.rows.size()) {
    return ::testing::AssertionFailure()
           << "the filter sent " << filter.rows.size() << " rows, kantero " << kantero.rows.size();
  }
  for (size_t y = 0; y < kantero.rows.size(); ++y) {
    const bool sent = y < filter.rows.size();
    if (sent ? filter.rows[y] != kantero.rows[y] : !blankRow(kantero.rows[y])) {
      return ::testing::AssertionFailure()
             << "row " << y << " differs" << (sent ? "" : " (not sent by the filter)");
    }
  }
  if (!filter.rows.empty() && blankRow(filter.rows.back())) {
    return ::testing::AssertionFailure() << "the filter sent a blank last row";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace kantero::testing
