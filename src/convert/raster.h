// SPDX-License-Identifier: Apache-2.0
// What a picture reader hands on: one raster, row by row.
//
// Each converter program is one reader (rd_bmp, rd_gif, rd_jpeg, rd_mag,
// rd_pi, rd_tiff, rd_png, rd_webp, rd_heif) feeding one RasterSink. A reader knows its format and
// nothing else: it checks the picture size with checkPictureSize() before it
// allocates anything that grows with the picture, calls begin() once, row()
// once per row from the top row of the picture as stored to the bottom one,
// and end() once. It never applies the orientation it reports; the stages
// behind it do (orient.h).
//
// A reader that meets something it cannot convert throws ConvertError with a
// short English reason ("not a BMP file", "file ends inside the pixel
// data"); the converter's main adds the program and file name. A warning that
// loses no picture data goes through warn() and the conversion goes on.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "convert/limits.h"

namespace kantero::convert {

enum class PixelFormat : uint8_t {
  kGrey,     // 1 byte per pixel, 0 black .. 255 white
  kRgb,      // 3 bytes per pixel: red, green, blue
  kIndexed,  // 1 byte per pixel, an index into the palette
};

inline int bytesPerPixel(PixelFormat format) { return format == PixelFormat::kRgb ? 3 : 1; }

struct RasterInfo {
  int32_t width = 0;
  int32_t height = 0;
  PixelFormat format = PixelFormat::kRgb;
  // EXIF/TIFF orientation of the stored rows, 1..8 (1: as stored).
  int orientation = 1;
  // kIndexed only: entry n is palette[3n], [3n+1], [3n+2] (R, G, B).
  // Entries the picture does not define are 0 (black); a reader that can
  // meet indices beyond its palette decides what they show.
  uint8_t palette[256 * 3] = {};
};

class RasterSink {
 public:
  virtual ~RasterSink() = default;
  virtual void begin(const RasterInfo& info) = 0;
  // width * bytesPerPixel(format) bytes; valid only during the call.
  virtual void row(const uint8_t* pixels) = 0;
  virtual void end() = 0;

  // The grey formula (common/grey_formula.h) with which this sink turns RGB
  // rows into grey, or -1 when it keeps them as RGB. A reader that decodes
  // on several threads may make the grey there, with makeGreyRow()
  // (grey_stage.h), and hand on kGrey rows in place of kRgb ones: the
  // sink then sees the very rows it would have made.
  virtual int greyFormula() const { return -1; }
};

class ConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws ConvertError unless 1 <= width, 1 <= height,
// width * height <= kMaxPixels and neither side is longer than kMaxPictureSide
// (limits.h).
void checkPictureSize(int64_t width, int64_t height);

// Names the program and the picture file that warn() and the error line
// speak of; set once by the converter's main.
void setDiagnosticNames(const char* program, const char* file);

// Writes one warning line on standard error, in the form
// "PROGRAM: FILE: warning: TEXT", and goes on.
void warn(const char* text);

// For a file of several pages, frames or images of which a reader converts
// only the first: one warning line "the file holds TOTAL UNITs; only the
// first is converted (TOTAL - 1 left out)". unit is the singular ("page",
// "frame", "image"); nothing is said when total is below 2.
void warnOnlyFirstConverted(int64_t total, const char* unit);

// The readers. Each reads the picture file at path and hands it to sink; it
// returns after sink.end(), or throws ConvertError. Any exception thrown by
// the sink passes through.
using Reader = void (*)(const char* path, RasterSink& sink);
void readBmp(const char* path, RasterSink& sink);
void readGif(const char* path, RasterSink& sink);
void readJpeg(const char* path, RasterSink& sink);
void readMag(const char* path, RasterSink& sink);
void readPi(const char* path, RasterSink& sink);
void readTiff(const char* path, RasterSink& sink);
void readPng(const char* path, RasterSink& sink);
void readWebp(const char* path, RasterSink& sink);
void readHeif(const char* path, RasterSink& sink);

}  // namespace kantero::convert
