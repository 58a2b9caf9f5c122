// SPDX-License-Identifier: Apache-2.0
// FAKE_ZUNO: a converter program whose reader takes a made-up picture
// format, so that the tests can drive the real converter main (arguments,
// stages, KNP writing, error lines, removal of partial output) with any
// raster and any failure, independently of the real readers.
//
// The input file starts with one text line
//
//   FAKE WIDTH HEIGHT grey|rgb|indexed ORIENTATION pattern|data [EVENT N]
//
// For indexed, 768 palette bytes follow the line. With "data" the rows
// follow as raw bytes; with "pattern" the reader makes them: grey and
// indexed pixel (x, y) is (7x + 13y) mod 256, RGB (x, y, x + y) mod 256.
// EVENT happens when N rows have been handed on:
//   fail      throws ConvertError("damaged at row N")
//   badalloc  throws std::bad_alloc
//   multiline throws std::runtime_error with a line break in its text
//   stop      returns without calling end()
//   kill      the process kills itself with SIGKILL
//   hog       asks for 64 MB at a time, never let go, until none comes (the
//             address-space guard of the converter main ends it)
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "convert/converter_main.h"

namespace kantero::convert {
namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

void readFake(const char* path, RasterSink& sink) {
  std::unique_ptr<FILE, FileCloser> file(std::fopen(path, "rb"));
  if (!file) throw ConvertError(std::string("cannot open the file: ") + std::strerror(errno));
  char magic[8] = {}, format[16] = {}, source[16] = {}, event[16] = {};
  long width = 0, height = 0, eventRow = -1;
  int orientation = 1;
  int fields = std::fscanf(file.get(), "%7s %ld %ld %15s %d %15s", magic, &width, &height, format,
                           &orientation, source);
  if (fields != 6 || std::strcmp(magic, "FAKE") != 0) throw ConvertError("not a FAKE picture");
  int c = std::fgetc(file.get());
  if (c == ' ') {
    if (std::fscanf(file.get(), "%15s %ld", event, &eventRow) != 2) {
      throw ConvertError("bad event");
    }
    c = std::fgetc(file.get());
  }
  if (c != '\n') throw ConvertError("the header line must end with a line feed");
  checkPictureSize(width, height);

  RasterInfo info;
  info.width = static_cast<int32_t>(width);
  info.height = static_cast<int32_t>(height);
  info.orientation = orientation;
  if (std::strcmp(format, "grey") == 0) {
    info.format = PixelFormat::kGrey;
  } else if (std::strcmp(format, "rgb") == 0) {
    info.format = PixelFormat::kRgb;
  } else if (std::strcmp(format, "indexed") == 0) {
    info.format = PixelFormat::kIndexed;
    if (std::fread(info.palette, 1, sizeof info.palette, file.get()) != sizeof info.palette) {
      throw ConvertError("file ends inside the palette");
    }
  } else {
    throw ConvertError("unknown pixel format");
  }
  const bool pattern = std::strcmp(source, "pattern") == 0;
  const size_t pixelBytes = static_cast<size_t>(bytesPerPixel(info.format));
  std::vector<uint8_t> row(static_cast<size_t>(width) * pixelBytes);

  sink.begin(info);
  for (long y = 0; y < height; ++y) {
    if (y == eventRow) {
      if (std::strcmp(event, "fail") == 0) {
        throw ConvertError("damaged at row " + std::to_string(y));
      }
      if (std::strcmp(event, "badalloc") == 0) throw std::bad_alloc();
      if (std::strcmp(event, "multiline") == 0) throw std::runtime_error("first\nsecond");
      if (std::strcmp(event, "stop") == 0) return;
      if (std::strcmp(event, "kill") == 0) raise(SIGKILL);
      if (std::strcmp(event, "hog") == 0) {
        std::vector<std::unique_ptr<char[]>> held;
        for (;;) held.emplace_back(new char[size_t{64} << 20]);
      }
    }
    if (pattern) {
      for (long x = 0; x < width; ++x) {
        uint8_t* p = row.data() + static_cast<size_t>(x) * pixelBytes;
        if (pixelBytes == 1) {
          p[0] = static_cast<uint8_t>(7 * x + 13 * y);
        } else {
          p[0] = static_cast<uint8_t>(x);
          p[1] = static_cast<uint8_t>(y);
          p[2] = static_cast<uint8_t>(x + y);
        }
      }
    } else if (std::fread(row.data(), 1, row.size(), file.get()) != row.size()) {
      throw ConvertError("file ends inside the pixel data");
    }
    sink.row(row.data());
  }
  sink.end();
}

}  // namespace
}  // namespace kantero::convert

int main(int argc, char** argv) {
  return kantero::convert::runConverter(argc, argv, "FAKE_ZUNO", kantero::convert::readFake);
}
