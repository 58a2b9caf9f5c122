// SPDX-License-Identifier: Apache-2.0
// The BMP reader: readBmp() of raster.h.
//
// Palette pictures go to the sink as indices with their palette, the others
// as R, G, B. Uncompressed rows are read by their position in the file, a
// block of rows at a time, so that a bottom-up picture still reaches the sink
// top row first without being held whole. An RLE picture is decoded a band
// of rows at a time, the top band first; pixels its data leaves undefined
// are shown as white, as if transparent over the paper.
#include <algorithm>
#include <cstring>
#include <memory>

#include "convert/rd_bmp_parts.h"

namespace kantero::convert {
namespace {

// How much pixel data one read fetches (at least one whole row).
constexpr uint64_t kReadBlockBytes = 1 << 20;

void readUncompressed(const PictureFile& file, const BmpLayout& layout, RasterInfo& info,
                      RasterSink& sink) {
  const uint64_t rowBytes = layout.rowBytes;
  const int32_t height = layout.height;
  const int32_t blockRows =
      static_cast<int32_t>(std::clamp<uint64_t>(kReadBlockBytes / rowBytes, 1, height));
  auto block = std::make_unique<uint8_t[]>(static_cast<size_t>(rowBytes) * blockRows);
  auto out =
      std::make_unique<uint8_t[]>(static_cast<size_t>(layout.width) * bytesPerPixel(info.format));
  auto converter = std::make_unique<BmpRowConverter>(layout);

  sink.begin(info);
  for (int32_t top = 0; top < height; top += blockRows) {
    const int32_t rows = std::min(blockRows, height - top);
    // The stored rows of output rows top .. top + rows - 1 lie together; in
    // a bottom-up file they run the other way.
    const int32_t firstStored = layout.topDown ? top : height - top - rows;
    const uint64_t wanted = rowBytes * static_cast<uint64_t>(rows - 1) + layout.usedRowBytes;
    const uint64_t start = layout.pixelOffset + rowBytes * static_cast<uint64_t>(firstStored);
    // The layout has checked that the file holds every row; a file that
    // shrinks while it is read is still caught here.
    file.readExactly(start, block.get(), static_cast<size_t>(wanted),
                     "file ends inside the pixel data");
    for (int32_t i = 0; i < rows; ++i) {
      const int32_t stored = layout.topDown ? i : rows - 1 - i;
      converter->convert(block.get() + rowBytes * static_cast<uint64_t>(stored), out.get());
      sink.row(out.get());
    }
  }
  sink.end();
}

// The palette index that stands for an undefined pixel: a white entry of the
// palette, else a spare entry made white, else (a full palette without white)
// the lightest entry.
uint8_t undefinedIndex(const BmpLayout& layout, bool& addWhite) {
  addWhite = false;
  int lightest = 0, lightestSum = -1;
  for (int i = 0; i < layout.paletteCount; ++i) {
    const uint8_t* entry = layout.palette + 3 * i;
    int sum = entry[0] + entry[1] + entry[2];
    if (sum == 3 * 255) return static_cast<uint8_t>(i);
    if (sum > lightestSum) lightest = i, lightestSum = sum;
  }
  if (layout.paletteCount < 256) {
    addWhite = true;
    return static_cast<uint8_t>(layout.paletteCount);
  }
  return static_cast<uint8_t>(lightest);
}

void readRle(const PictureFile& file, const BmpLayout& layout, RasterInfo& info, RasterSink& sink) {
  const size_t width = static_cast<size_t>(layout.width);
  BmpRleDecoder decoder(file, layout);
  bool addWhite;
  const uint8_t undefined = undefinedIndex(layout, addWhite);
  if (decoder.scan() && addWhite) std::memset(info.palette + 3 * undefined, 255, 3);

  auto band = std::make_unique_for_overwrite<uint8_t[]>(width * decoder.bandRows());
  sink.begin(info);
  for (int32_t b = decoder.bandCount() - 1; b >= 0; --b) {
    const int32_t firstRow = b * decoder.bandRows();
    const int32_t rows = std::min(decoder.bandRows(), layout.height - firstRow);
    std::memset(band.get(), undefined, width * rows);
    decoder.decodeBand(b, band.get());
    for (int32_t i = rows - 1; i >= 0; --i) sink.row(band.get() + width * i);
  }
  sink.end();
}

}  // namespace

void readBmp(const char* path, RasterSink& sink) {
  PictureFile file(path);
  const BmpLayout layout = readBmpLayout(file);
  RasterInfo info;
  info.width = layout.width;
  info.height = layout.height;
  if (layout.bitsPerPixel <= 8) {
    info.format = PixelFormat::kIndexed;
    std::memcpy(info.palette, layout.palette, sizeof info.palette);
  } else {
    info.format = PixelFormat::kRgb;
  }
  if (layout.compression == BmpCompression::kRle4 || layout.compression == BmpCompression::kRle8) {
    readRle(file, layout, info, sink);
  } else {
    readUncompressed(file, layout, info, sink);
  }
}

}  // namespace kantero::convert
