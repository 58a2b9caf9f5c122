// SPDX-License-Identifier: Apache-2.0
// JPEG and TIFF files written byte by byte, for the tests of what a file
// may claim: headers of huge pictures, many or empty scans, giant tiles,
// missing colour maps. A library's encoder would refuse to write most of
// them.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/bytes.h"
#include "support/temp_folder.h"

namespace kantero::testing {

// ---------------------------------------------------------------------------
// JPEG

inline std::string be16(unsigned v) { return {char(v >> 8 & 0xFF), char(v & 0xFF)}; }

// A marker segment: 0xFF, the code, the length and the body.
inline std::string jpegSegment(uint8_t code, const std::string& body) {
  return std::string{char(0xFF), char(code)} + be16(unsigned(body.size() + 2)) + body;
}

// One scan: the components it codes (1-based, as the frame numbers them),
// its spectral band and successive approximation, and its entropy-coded
// data as stored.
struct HandmadeScan {
  std::vector<int> components;
  int first = 0;  // Ss
  int last = 0;   // Se
  int high = 0;   // Ah
  int low = 0;    // Al
  std::string data;
};

// A JPEG file: SOI, one quantisation table of ones, the frame header of the
// given kind (0xC9 sequential or 0xCA progressive arithmetic coding, which
// need no further tables), every component sampled 1 x 1 with table 0, the
// scans, and EOI unless withEnd is false.
inline std::string handmadeJpeg(uint8_t frame, int width, int height, int components,
                                const std::vector<HandmadeScan>& scans, bool withEnd = true) {
  std::string out = "\xFF\xD8";
  out += jpegSegment(0xDB, std::string(1, '\0') + std::string(64, '\1'));
  std::string header =
      std::string(1, char(8)) + be16(unsigned(height)) + be16(unsigned(width)) + char(components);
  for (int c = 1; c <= components; ++c) header += std::string{char(c), char(0x11), 0};
  out += jpegSegment(frame, header);
  for (const HandmadeScan& scan : scans) {
    std::string body(1, char(scan.components.size()));
    for (int c : scan.components) body += std::string{char(c), 0};
    body += std::string{char(scan.first), char(scan.last), char(scan.high << 4 | scan.low)};
    out += jpegSegment(0xDA, body) + scan.data;
  }
  if (withEnd) out += "\xFF\xD9";
  return out;
}

// A progressive arithmetic-coded grey picture: one DC scan, then AC scans
// up to `scans` in all, each holding the given data.
inline std::string manyScanJpeg(int width, int height, int scans, const std::string& data) {
  std::vector<HandmadeScan> all = {{{1}, 0, 0, 0, 0, data}};
  for (int i = 1; i < scans; ++i) all.push_back({{1}, 1, 63, 0, 0, data});
  return handmadeJpeg(0xCA, width, height, 1, all);
}

// ---------------------------------------------------------------------------
// TIFF

// One directory entry; values longer than the entry's four bytes are given
// as bytes (in the file's byte order, little-endian) and placed behind the
// directory.
struct TiffEntry {
  uint16_t tag;
  uint16_t type;  // 3 SHORT, 4 LONG
  uint32_t count;
  uint32_t value;       // when bytes is empty
  std::string bytes{};  // the values, when they do not fit
};

// A 32-bit value, low byte first (le16, its 16-bit twin, is in
// support/bytes.h).
inline std::string le32(uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }

// A little-endian TIFF with its one directory first (entries in the order
// given, which must be ascending), the longer values behind it and then
// data. An entry whose value is kDataOffset gets the offset of data.
constexpr uint32_t kDataOffset = 0xFFFFFFFF;
inline std::string handmadeTiff(const std::vector<TiffEntry>& entries, const std::string& data) {
  const uint32_t directoryEnd = uint32_t(8 + 2 + 12 * entries.size() + 4);
  std::string values;
  for (const TiffEntry& e : entries) values += e.bytes;
  const uint32_t dataOffset = directoryEnd + uint32_t(values.size());
  std::string out = "II" + le16(42) + le32(8) + le16(uint32_t(entries.size()));
  uint32_t valueOffset = directoryEnd;
  for (const TiffEntry& e : entries) {
    out += le16(e.tag) + le16(e.type) + le32(e.count);
    if (!e.bytes.empty()) {
      out += le32(valueOffset);
      valueOffset += uint32_t(e.bytes.size());
    } else if (e.value == kDataOffset) {
      out += le32(dataOffset);
    } else {
      out += e.type == 3 ? le16(e.value) + le16(0) : le32(e.value);
    }
  }
  return out + le32(0) + values + data;
}

// The entries of a one-strip picture without compression, photometric
// and bits as given; more may be merged in by the caller.
inline std::vector<TiffEntry> stripEntries(uint32_t width, uint32_t height, uint16_t bits,
                                           uint16_t compression, uint16_t photometric,
                                           uint32_t stripBytes) {
  return {{256, 4, 1, width},       {257, 4, 1, height},      {258, 3, 1, bits},
          {259, 3, 1, compression}, {262, 3, 1, photometric}, {273, 4, 1, kDataOffset},
          {277, 3, 1, 1},           {278, 4, 1, height},      {279, 4, 1, stripBytes}};
}

// A grey picture of width x height 8- or 16-bit pixels in one Deflate tile
// of tileWidth x tileLength pixels, written by libtiff with a tile of 16
// rows whose length is then changed in the directory to tileLength: the
// data covers the tile's first 16 rows, which is all a picture of at most
// 16 rows needs. Pixel (x, y) is x + 3y (times 257 at 16 bits).
inline std::string giantTileTiff(const TempFolder& folder, uint32_t width, uint32_t height,
                                 uint16_t bits, uint32_t tileWidth, uint32_t tileLength) {
  const std::string path = folder.file("giant-tile-source.tif");
  TIFF* tif = TIFFOpen(path.c_str(), "wl");
  EXPECT_NE(tif, nullptr);
  if (tif == nullptr) return "";
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  TIFFSetField(tif, TIFFTAG_TILEWIDTH, tileWidth);
  TIFFSetField(tif, TIFFTAG_TILELENGTH, 16u);
  const size_t pixelBytes = bits / 8;
  std::vector<uint8_t> tile(size_t{tileWidth} * 16 * pixelBytes, 0);
  for (uint32_t y = 0; y < 16 && y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t value = (x + 3 * y) & 0xFF;
      uint8_t* at = tile.data() + (size_t{y} * tileWidth + x) * pixelBytes;
      if (bits == 16) {
        const uint16_t wide = uint16_t(value * 257);
        std::memcpy(at, &wide, 2);
      } else {
        *at = uint8_t(value);
      }
    }
  }
  EXPECT_GT(TIFFWriteTile(tif, tile.data(), 0, 0, 0, 0), 0);
  TIFFClose(tif);
  std::string bytes = readFile(path);
  // The directory (little-endian, its offset in the header): find the tile
  // length entry (tag 323) and put the claimed length in its value.
  uint32_t directory = 0;
  std::memcpy(&directory, bytes.data() + 4, 4);
  uint16_t count = 0;
  std::memcpy(&count, bytes.data() + directory, 2);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t entry = directory + 2 + 12 * size_t{i};
    uint16_t tag = 0;
    std::memcpy(&tag, bytes.data() + entry, 2);
    if (tag == 323) bytes.replace(entry + 8, 4, le32(tileLength));
  }
  return bytes;
}

}  // namespace kantero::testing
