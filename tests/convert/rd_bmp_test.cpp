// SPDX-License-Identifier: Apache-2.0
// The BMP reader on small files built here, byte by byte: every header kind,
// every depth, bit fields, RLE codes, row order, palettes and offsets, and
// damaged files that must be refused without a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "convert/raster.h"
#include "support/temp_folder.h"

namespace kantero::convert {
namespace {

using Grid = std::vector<std::vector<uint32_t>>;  // rows top first

// --- Building BMP files -----------------------------------------------------

void put16(std::string& out, uint32_t value) {
  // Low byte first, as BMP stores its numbers: 0x1234 becomes 34 12. Bits above the lowest 16 are
  // dropped without notice, so a negative 32-bit height passed here keeps just its low half.
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8 & 0xFF);
}
void put32(std::string& out, uint32_t value) {
  // Two 16-bit halves, the low one first, give the little-endian order: 0x00123456 becomes 56 34
  // 12 00.
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// What makeBmp writes, with defaults for an uncompressed 8-bit picture of one pixel, so that a
// test sets just the fields it is about. Nothing checks the fields against each other; that is how
// the damaged files are made. The palette and the pixels start empty, and a test must supply what
// its depth needs.
struct BmpFields {
  uint32_t infoSize = 40;  // 12, 16..64, 40, 52, 56, 108, 124
  int32_t width = 1;
  int32_t height = 1;  // negative: top-down
  uint32_t planes = 1;
  uint32_t bits = 8;
  uint32_t compression = 0;
  uint32_t imageSize = 0;
  int32_t xDensity = 2835;
  int32_t yDensity = 2835;
  // Not derived from the palette vector: a test may give four colours and leave this 0, and the
  // reader then has to work the count out from the space before the pixels.
  uint32_t paletteSize = 0;       // the palette-size field
  std::vector<uint32_t> masks;    // in the header from 52 bytes on, else after it
  std::vector<uint32_t> palette;  // 0xRRGGBB
  uint32_t gap = 0;               // filler bytes between palette and pixels
  std::string pixels;             // the stored pixel data
  std::string signature = "BM";
  // Changes just the number in the file header. The pixels stay where makeBmp puts them, so an
  // offset given here can point into the header or past the end.
  std::optional<uint32_t> offset;    // pixel data offset, else computed
  std::optional<uint32_t> fileSize;  // file-size field, else the real size
};

// Builds the file back to front in dependence: first the info header, then the masks, palette and
// gap, and last the 14-byte file header, because its size and offset fields need the lengths of
// the others.
std::string makeBmp(const BmpFields& f) {
  std::string info;
  // The 12-byte header has 16-bit sides and ends after the depth, so compression, image size,
  // densities and palette size from the fields are not written for it.
  if (f.infoSize == 12) {
    put32(info, 12);
    put16(info, static_cast<uint32_t>(f.width));
    put16(info, static_cast<uint32_t>(f.height));
    put16(info, f.planes);
    put16(info, f.bits);
  } else {
    // The full 40 bytes are written even for a shorter header; the resize below cuts them down to
    // the length asked for.
    put32(info, f.infoSize);
    put32(info, static_cast<uint32_t>(f.width));
    put32(info, static_cast<uint32_t>(f.height));
    put16(info, f.planes);
    put16(info, f.bits);
    put32(info, f.compression);
    put32(info, f.imageSize);
    put32(info, static_cast<uint32_t>(f.xDensity));
    put32(info, static_cast<uint32_t>(f.yDensity));
    put32(info, f.paletteSize);
    put32(info, 0);
    if (f.infoSize >= 52) {
      // Four slots are filled, with 0 for masks the test did not give, which brings the header to
      // 56 bytes. A 52-byte header loses the fourth slot again in the resize, so it holds red,
      // green and blue but no alpha mask.
      for (size_t i = 0; i < 4; ++i) put32(info, i < f.masks.size() ? f.masks[i] : 0);
    }
    // Cuts or pads to the exact length. At 16 bytes what remains is the size, both sides, planes
    // and depth (4 + 4 + 4 + 2 + 2); at 24 the compression and image size stay too; 64, 108 and
    // 124 bytes are filled up with zeros.
    info.resize(f.infoSize, '\0');
  }
  std::string afterInfo;
  // Shorter headers have no room for masks, so as many as the test gave follow the header, three
  // for compression 3 and four for compression 6. They come before the palette and count towards
  // the pixel offset.
  if (f.infoSize < 52) {
    for (uint32_t mask : f.masks) put32(afterInfo, mask);
  }
  for (uint32_t colour : f.palette) {
    // Palette entries are stored as blue, green, red, and a zero byte except after the 12-byte
    // header, whose entries are three bytes long. Four colours therefore take 16 bytes, or 12
    // after that header.
    afterInfo += static_cast<char>(colour & 0xFF);
    afterInfo += static_cast<char>(colour >> 8 & 0xFF);
    afterInfo += static_cast<char>(colour >> 16 & 0xFF);
    if (f.infoSize != 12) afterInfo += '\0';
  }
  // The filler is not zero, so that a reader that wrongly takes it for pixels meets index 90, far
  // outside a palette of four, and one that takes it for colours gets grey entries instead of
  // black.
  afterInfo.append(f.gap, '\x5A');
  // 14 is the length of the file header. With a 40-byte header, four colours and no gap the pixels
  // start at 14 + 40 + 16 = 70.
  const uint32_t offset = static_cast<uint32_t>(14 + info.size() + afterInfo.size());
  const uint32_t size = static_cast<uint32_t>(offset + f.pixels.size());
  std::string file = f.signature;
  // The size is the true one unless the test overrides it, so a test that shortens the pixels in
  // the fields still gets a header that agrees with the file. Bytes cut from the finished string
  // are not reflected here.
  put32(file, f.fileSize.value_or(size));
  put32(file, 0);
  put32(file, f.offset.value_or(offset));
  return file + info + afterInfo + f.pixels;
}

// One stored row: pixels packed from the most significant bit (1..8 bits),
// little-endian words (16, 32), or B, G, R of 0xRRGGBB (24); padded to 4.
std::string packRow(int bits, const std::vector<uint32_t>& values) {
  std::string row;
  // The packing relies on a depth of 1, 2, 4 or 8, which divides 8, so a byte is always filled
  // exactly. A value must fit its depth, or its upper bits spill into the pixels before it.
  if (bits <= 8) {
    uint32_t acc = 0;
    int filled = 0;
    for (uint32_t v : values) {
      acc = acc << bits | v;
      filled += bits;
      if (filled == 8) row += static_cast<char>(acc), acc = 0, filled = 0;
    }
    // A byte that is only partly filled keeps its pixels at the top and zeros below: the five
    // 1-bit pixels 1 0 1 1 0 give 10110000, or 0xB0.
    if (filled > 0) row += static_cast<char>(acc << (8 - filled));
  } else {
    for (uint32_t v : values) {
      // Lowest byte first, which for 24 bits turns 0xRRGGBB into the stored order blue, green,
      // red: 0x123456 becomes 56 34 12.
      for (int i = 0; i < bits / 8; ++i) row += static_cast<char>(v >> (8 * i) & 0xFF);
    }
  }
  while (row.size() % 4 != 0) row += '\0';
  return row;
}

// The stored pixel data of rows given top first.
std::string packRows(int bits, const Grid& rows, bool topDown = false) {
  std::string data;
  for (size_t i = 0; i < rows.size(); ++i) {
    // A bottom-up file starts with the last row of the grid. The caller must pass the same
    // direction here as in the sign of the height, since nothing in the file ties the two together
    // but that sign.
    data += packRow(bits, rows[topDown ? i : rows.size() - 1 - i]);
  }
  return data;
}

// --- Reading them back ------------------------------------------------------

struct Recorder : RasterSink {
  // The counts tell a refusal before begin from one in the middle of the rows, and catch a reader
  // that begins or ends twice. They are not reset, so each file read needs a fresh Recorder.
  int begins = 0, ends = 0;
  RasterInfo info;
  std::vector<std::string> rows;
  void begin(const RasterInfo& i) override {
    ++begins;
    // Kept because row gets just a pointer: the width and format from here give the number of
    // bytes to copy. The reader must therefore call begin before the first row.
    info = i;
  }
  void row(const uint8_t* pixels) override {
    // The bytes are copied at once, so the reader may reuse its row buffer for the next call.
    rows.emplace_back(reinterpret_cast<const char*>(pixels),
                      static_cast<size_t>(info.width) * bytesPerPixel(info.format));
  }
  void end() override { ++ends; }

  // The raster as 0xRRGGBB, palettes looked up.
  Grid colours() const {
    Grid out;
    for (const std::string& row : rows) {
      std::vector<uint32_t> line;
      for (int x = 0; x < info.width; ++x) {
        // Through uint8_t because char may be signed: index 200 would otherwise turn negative and
        // look up bytes in front of the palette.
        auto at = [&](size_t i) { return static_cast<uint8_t>(row[i]); };
        uint32_t r, g, b;
        if (info.format == PixelFormat::kRgb) {
          r = at(3 * x), g = at(3 * x + 1), b = at(3 * x + 2);
        } else if (info.format == PixelFormat::kIndexed) {
          const uint8_t* entry = info.palette + 3 * at(x);
          r = entry[0], g = entry[1], b = entry[2];
        } else {
          // A format that is neither RGB nor indexed is taken as one grey byte per pixel and
          // spread over the three channels.
          r = g = b = at(x);
        }
        line.push_back(r << 16 | g << 8 | b);
      }
      out.push_back(line);
    }
    return out;
  }
};

// Runs readBmp on a real file and turns the outcome into a string, so that a test can compare a
// success with "" and search a refusal for its reason. GoogleTest makes a new fixture, and with it
// a new folder, for each test.
class BmpReader : public ::testing::Test {
 protected:
  // Reads bytes as a BMP file; the reason when refused, else "".
  std::string read(const std::string& bytes, Recorder& sink) {
    folder_.write("picture.bmp", bytes);
    // Just ConvertError counts as a refusal. Another exception type leaves this function and fails
    // the test, so damage that ends in, say, a failed allocation does not pass as refused.
    try {
      readBmp(folder_.file("picture.bmp").c_str(), sink);
    } catch (const ConvertError& error) {
      // The prefix keeps a refusal different from "" even if the message is empty.
      return std::string("refused: ") + error.what();
    }
    // What an accepted file must give whatever it holds: one begin, one end and as many rows as
    // announced. After a refusal these are skipped, and the caller looks at the sink itself.
    EXPECT_EQ(sink.begins, 1);
    EXPECT_EQ(sink.ends, 1);
    EXPECT_EQ(static_cast<int>(sink.rows.size()), sink.info.height);
    return "";
  }

  testing::TempFolder folder_;
};

// Index 0 is black, 1 red, 2 green and 3 blue. There is no white among them, which the RLE tests
// rely on to tell undefined pixels from defined ones.
const std::vector<uint32_t> kFourColours = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};

// --- Header kinds -----------------------------------------------------------

struct HeaderCase {
  const char* name;
  uint32_t infoSize;
  bool topDown;
};

// The same six pixels are wrapped in each header. The palette-size field stays 0 throughout, so
// the reader has to find the four colours from the header length and the pixel offset, with three
// bytes per colour for the 12-byte header and four for the rest.
TEST_F(BmpReader, EveryHeaderKindGivesTheSamePalettePicture) {
  const Grid indices = {{1, 2, 3}, {3, 0, 1}};
  const Grid expected = {{0xFF0000, 0x00FF00, 0x0000FF}, {0x0000FF, 0x000000, 0xFF0000}};
  const HeaderCase cases[] = {
      {"OS/2 1.x core", 12, false},
      {"OS/2 2.x, 16 bytes", 16, false},
      {"OS/2 2.x, 24 bytes", 24, false},
      {"OS/2 2.x, 64 bytes", 64, false},
      {"info", 40, false},
      {"info, top-down", 40, true},
      {"V2", 52, false},
      {"V3", 56, false},
      {"V4", 108, false},
      {"V5", 124, true},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    BmpFields f;
    f.infoSize = c.infoSize;
    f.width = 3;
    // The sign of the height and the direction given to packRows below must change together, or
    // the picture would come out upside down.
    f.height = c.topDown ? -2 : 2;
    f.palette = kFourColours;
    f.pixels = packRows(8, indices, c.topDown);
    Recorder sink;
    ASSERT_EQ(read(makeBmp(f), sink), "");
    EXPECT_EQ(sink.info.format, PixelFormat::kIndexed);
    EXPECT_EQ(sink.info.width, 3);
    EXPECT_EQ(sink.info.height, 2);
    // The reader puts bottom-up rows in order itself and does not leave the turning to the
    // orientation, which stays 1 for both directions.
    EXPECT_EQ(sink.info.orientation, 1);
    // The stored indices are checked as well as the colours, since a reader that renumbered the
    // palette would still show the right colours.
    EXPECT_EQ(sink.rows[0], std::string("\1\2\3", 3));
    EXPECT_EQ(sink.colours(), expected);
  }
}

// --- Depths -----------------------------------------------------------------

struct DepthCase {
  // One depth with a grid of stored values and the colours they must give. The sides of the
  // picture are taken from the grid, so its rows must be of equal length.
  const char* name;
  uint32_t bits;
  std::vector<uint32_t> palette;  // empty: no palette
  Grid stored;                    // indices or raw pixel values, top first
  Grid expected;                  // 0xRRGGBB
};

TEST_F(BmpReader, EveryDepthDecodes) {
  const std::vector<uint32_t> sixteen = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                         0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                         0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  // The widths are chosen so that the rows of 1, 2 and 4 bits end inside a byte. In the 16-bit
  // case 0x0C63 holds 3 in each field, and repeating the top bits gives 3 << 3 | 3 >> 2 = 24, or
  // 0x18, where rounding 3 * 255 / 31 would give 25.
  const DepthCase cases[] = {
      {"1 bit, width 5",
       1,
       {0x102030, 0xF0E0D0},
       {{1, 0, 1, 1, 0}, {0, 1, 0, 0, 1}},
       {{0xF0E0D0, 0x102030, 0xF0E0D0, 0xF0E0D0, 0x102030},
        {0x102030, 0xF0E0D0, 0x102030, 0x102030, 0xF0E0D0}}},
      {"2 bits, width 5",
       2,
       kFourColours,
       {{0, 1, 2, 3, 1}, {3, 3, 0, 2, 0}},
       {{0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF0000},
        {0x0000FF, 0x0000FF, 0x000000, 0x00FF00, 0x000000}}},
      {"4 bits, odd width",
       4,
       sixteen,
       {{15, 0, 9}, {12, 1, 7}},
       {{0xFFFFFF, 0x000000, 0xFF0000}, {0x0000FF, 0x800000, 0xC0C0C0}}},
      {"8 bits", 8, sixteen, {{15, 14, 13}}, {{0xFFFFFF, 0x00FFFF, 0xFF00FF}}},
      // 5-5-5 by default; the top bit is unused, whatever it holds.
      {"16 bits",
       16,
       {},
       {{0x7C00, 0x03E0, 0x001F}, {0xFFFF, 0x8000, 0x0C63}},
       {{0xFF0000, 0x00FF00, 0x0000FF}, {0xFFFFFF, 0x000000, 0x181818}}},
      {"24 bits", 24, {}, {{0x123456, 0xABCDEF, 0x000001}}, {{0x123456, 0xABCDEF, 0x000001}}},
      // B, G, R and an unused byte, which is not alpha.
      {"32 bits", 32, {}, {{0x00123456, 0xFF654321, 0x7F000000}}, {{0x123456, 0x654321, 0x000000}}},
      {"24 bits with a useless palette", 24, sixteen, {{0x010203}}, {{0x010203}}},
  };
  for (const DepthCase& c : cases) {
    SCOPED_TRACE(c.name);
    BmpFields f;
    f.bits = c.bits;
    f.width = static_cast<int32_t>(c.stored[0].size());
    f.height = static_cast<int32_t>(c.stored.size());
    f.palette = c.palette;
    f.paletteSize = static_cast<uint32_t>(c.palette.size());
    f.pixels = packRows(c.bits, c.stored);
    Recorder sink;
    ASSERT_EQ(read(makeBmp(f), sink), "");
    // The depth alone decides the format: the 24-bit picture that carries a palette is still
    // handed on as RGB, and its pixels are found behind those 64 bytes.
    EXPECT_EQ(sink.info.format, c.bits <= 8 ? PixelFormat::kIndexed : PixelFormat::kRgb);
    EXPECT_EQ(sink.colours(), c.expected);
  }
}

// --- Bit fields -------------------------------------------------------------

struct FieldCase {
  const char* name;
  uint32_t infoSize;
  uint32_t bits;
  uint32_t compression;  // 3 bit fields, 6 bit fields with alpha, 0 none
  std::vector<uint32_t> masks;
  std::vector<uint32_t> pixels;
  std::vector<uint32_t> expected;
};

// Each case is one row of raw pixel values. Where the masks go depends on the header length in
// makeBmp, so the cases also cover the places a reader must look for them. The ones without alpha
// have a zero top byte, which would come out white if it were mistaken for alpha.
TEST_F(BmpReader, BitFieldsAreScaledByTheirWidthAndAlphaLiesOverWhite) {
  // Fields of 5 and 6 bits and the other widths do not round alike. In 0x1CE7 green is 39 of 63,
  // and repeating its top bits gives 39 << 2 | 39 >> 4 = 158, or 0x9E.
  const FieldCase cases[] = {
      // 5 and 6 bits: the bits repeated from the top (1 -> 8 and 4).
      {"5-6-5",
       40,
       16,
       3,
       {0xF800, 0x07E0, 0x001F},
       {0xF800, 0x07E0, 0x001F, 0x0821, 0x1CE7},
       {0xFF0000, 0x00FF00, 0x0000FF, 0x080408, 0x189E39}},
      // Fields of 2, 3 and 1 bits: 1 of 3 is 85, 2 of 7 is 73.
      {"2-3-1",
       40,
       16,
       3,
       {0x30, 0x0E, 0x01},
       {0x3F, 0x10, 0x04, 0x01},
       {0xFFFFFF, 0x550000, 0x004900, 0x0000FF}},
      // 10 bits: 512 -> 128, 3 -> 1, 1023 -> 255, rounded quotients.
      {"10-10-10",
       40,
       32,
       3,
       {0x3FF00000, 0x000FFC00, 0x000003FF},
       {512u << 20 | 3u << 10 | 1023u},
       {0x8001FF}},
      // A 20-bit field: half of it is 128, all of it 255.
      {"20-4-8",
       40,
       32,
       3,
       {0xFFFFF000, 0x00000F00, 0x000000FF},
       {0x80000F00, 0xFFFFF0FF},
       {0x80FF00, 0xFF00FF}},
      {"R and B swapped, 24 bits",
       40,
       24,
       3,
       {0x0000FF, 0x00FF00, 0xFF0000},
       {0x563412},
       {0x123456}},
      {"V2 header holds the masks",
       52,
       32,
       3,
       {0xFF000000, 0x0000FF00, 0x000000FF},
       {0x12003456},
       {0x123456}},
      // Alpha 8 of 15 is 136: 255 stays, 0 becomes 119; alpha 0 is white.
      {"4-4-4-4 with alpha, V5",
       124,
       16,
       3,
       {0x0F00, 0x00F0, 0x000F, 0xF000},
       {0x8F00, 0x0ABC, 0xF123},
       {0xFF7777, 0xFFFFFF, 0x112233}},
      {"1-bit alpha",
       124,
       16,
       3,
       {0x7C00, 0x03E0, 0x001F, 0x8000},
       {0x7C00, 0xFC00},
       {0xFFFFFF, 0xFF0000}},
      // Compression 6 brings a fourth mask after a 40-byte header. Over white,
      // red 1 at alpha 200 is 56.28 and rounds to 56.
      {"alpha bit fields",
       40,
       32,
       6,
       {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
       {0x80FF0000, 0x00123456, 0xC801FF00},
       {0xFF7F7F, 0xFFFFFF, 0x38FF37}},
      {"V3 alpha mask", 56, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {0x80FF0000}, {0xFF7F7F}},
      // A 40-byte bit-field header has three masks and no alpha.
      {"no alpha in a 40-byte header",
       40,
       32,
       3,
       {0xFF0000, 0xFF00, 0xFF},
       {0x00123456},
       {0x123456}},
      {"V3 header, empty alpha mask",
       56,
       32,
       3,
       {0xFF0000, 0xFF00, 0xFF, 0},
       {0x00123456},
       {0x123456}},
      // Masks count only with bit-field compression.
      {"V5 masks without bit fields",
       124,
       32,
       0,
       {0xFF, 0xFF00, 0xFF0000, 0xFF000000},
       {0x00123456},
       {0x123456}},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.name);
    BmpFields f;
    f.infoSize = c.infoSize;
    f.bits = c.bits;
    f.compression = c.compression;
    f.masks = c.masks;
    f.width = static_cast<int32_t>(c.pixels.size());
    f.pixels = packRow(c.bits, c.pixels);
    Recorder sink;
    ASSERT_EQ(read(makeBmp(f), sink), "");
    EXPECT_EQ(sink.info.format, PixelFormat::kRgb);
    // The braces make a grid of one row, matching the default height of 1.
    EXPECT_EQ(sink.colours(), Grid{c.expected});
  }
}

// --- Row order over many read blocks ----------------------------------------

TEST_F(BmpReader, RowsArriveTopFirstAcrossReadBlocks) {
  struct Case {
    const char* name;
    uint32_t bits;
    int32_t width, height;
    bool topDown;
  };
  const Case cases[] = {
      // 1.1 MB of 1000-byte rows: several rows per read, more than one read.
      {"8 bits, bottom-up", 8, 1000, 1100, false},
      {"8 bits, top-down", 8, 1000, 1100, true},
      // Rows longer than a read block.
      {"24 bits, wide rows, bottom-up", 24, 400001, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A value that depends on both x and y, so that shifted pixels and swapped rows show: at x = 0
    // the rows start with 0, 13, 26 and so on.
    auto value = [&](int32_t x, int32_t y) -> uint32_t {
      uint32_t v = static_cast<uint32_t>(x * 7 + y * 13);
      // An 8-bit value has to be an index. For 24 bits the product wraps at 32 bits, which is
      // defined for unsigned numbers, and the mask keeps three bytes that vary from pixel to
      // pixel.
      return c.bits == 8 ? v % 256 : (v * 2654435761u) & 0xFFFFFF;
    };
    Grid rows(c.height, std::vector<uint32_t>(c.width));
    for (int32_t y = 0; y < c.height; ++y) {
      for (int32_t x = 0; x < c.width; ++x) rows[y][x] = value(x, y);
    }
    BmpFields f;
    f.bits = c.bits;
    f.width = c.width;
    f.height = c.topDown ? -c.height : c.height;
    if (c.bits == 8) {
      // A full grey palette lets index v show as v * 0x010101, which is how the expected colours
      // are worked out below.
      for (uint32_t i = 0; i < 256; ++i) f.palette.push_back(i * 0x010101);
    }
    // The wide rows take 3 * 400001 = 1200003 bytes and one byte of padding, so each starts at a
    // multiple of 4 and the reader has to step over the padding between them.
    f.pixels = packRows(c.bits, rows, c.topDown);
    Recorder sink;
    ASSERT_EQ(read(makeBmp(f), sink), "");
    Grid expected = rows;
    if (c.bits == 8) {
      for (auto& row : expected) {
        for (uint32_t& v : row) v *= 0x010101;
      }
    }
    // Compared inside EXPECT_TRUE so that a mismatch is reported as false, without printing the
    // contents of grids of over a million pixels.
    EXPECT_TRUE(sink.colours() == expected);
  }
}

// Some writers leave out the padding after the last stored row; no pixel is
// missing, so the picture is read.
TEST_F(BmpReader, TheLastStoredRowMayLackItsPadding) {
  // Both directions matter because the last stored row is the top one in a bottom-up file and the
  // bottom one in a top-down file.
  for (bool topDown : {false, true}) {
    SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
    BmpFields f;
    f.bits = 24;
    f.width = 1;
    f.height = topDown ? -2 : 2;
    f.pixels = packRows(24, {{0x112233}, {0x445566}}, topDown);
    // A row is three bytes of pixel and one of padding, so 7 of 8 bytes remain. The cut comes
    // before makeBmp, which keeps the file-size field in step with the shorter file.
    f.pixels.pop_back();
    Recorder sink;
    ASSERT_EQ(read(makeBmp(f), sink), "");
    EXPECT_EQ(sink.colours(), (Grid{{0x112233}, {0x445566}}));
  }
}

// --- Palettes and offsets ---------------------------------------------------

TEST_F(BmpReader, PaletteSizeAndPixelOffsetAreHonoured) {
  struct Case {
    const char* name;
    uint32_t infoSize;
    std::vector<uint32_t> palette;
    uint32_t paletteSize;
    uint32_t gap;
    int expectedCount;  // palette entries handed on
  };
  std::vector<uint32_t> many;
  // The first four entries are the usual ones, so that the same pixels fit this palette; the rest
  // share a colour that shows how far the reader copied.
  for (uint32_t i = 0; i < 300; ++i) many.push_back(i < 4 ? kFourColours[i] : 0x123456);
  const Case cases[] = {
      {"short palette named by its size", 40, kFourColours, 4, 0, 4},
      {"palette size 0: what lies before the pixels", 40, kFourColours, 0, 0, 4},
      {"gap between palette and pixels", 40, kFourColours, 4, 100, 4},
      {"more than 256 entries: the first 256", 40, many, 300, 0, 256},
      {"core header with a short palette", 12, kFourColours, 0, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BmpFields f;
    f.infoSize = c.infoSize;
    f.width = 4;
    f.palette = c.palette;
    f.paletteSize = c.paletteSize;
    f.gap = c.gap;
    // The indices run backwards so that a palette read from the wrong place, or with the wrong
    // entry length, changes the colours.
    f.pixels = packRow(8, {3, 2, 1, 0});
    Recorder sink;
    ASSERT_EQ(read(makeBmp(f), sink), "");
    EXPECT_EQ(sink.colours(), (Grid{{0x0000FF, 0x00FF00, 0xFF0000, 0x000000}}));
    if (c.expectedCount < 256) {
      // Entries the file does not define are black.
      const uint8_t* first = sink.info.palette + 3 * c.expectedCount;
      // The or of the three bytes is 0 only if each of them is. This looks at the first entry
      // after the defined ones, where the filler of the gap case would show as 0x5A if it were
      // read as a colour.
      EXPECT_EQ(first[0] | first[1] | first[2], 0);
    } else {
      // The red byte of entry 255 comes from 0x123456, so the full 256 entries were taken although
      // the file has 300.
      EXPECT_EQ(sink.info.palette[3 * 255], 0x12);
    }
  }
}

// --- RLE --------------------------------------------------------------------

constexpr uint32_t kUndefined = 0xFFFFFFFF;  // shown as white

struct RleCase {
  const char* name;
  // In RLE4 one byte holds two indices. The run 5, 0x12 gives 1 2 1 2 1, and a literal of 5 takes
  // three bytes, 0x30 0x21 0x30 for 3 0 2 1 3, and one more to make the count of bytes even.
  uint32_t bits;  // 8: RLE8, 4: RLE4
  int32_t width, height;
  // In the order of the file, so the first codes describe the bottom row, while the grid below has
  // the top row first.
  std::vector<uint8_t> data;
  Grid indices;  // top first; kUndefined where the data defines nothing
};

// In the delta case the run 1, 1 fills x = 0 of the bottom row, and 0, 2, 2, 1 moves two right and
// one up from x = 1, to x = 3 of the middle row. The pixels jumped over stay undefined, as do
// those after an early end of line or of the bitmap.
TEST_F(BmpReader, RleCodesDecode) {
  const RleCase cases[] = {
      {"RLE8 runs, literals and line ends",
       8,
       4,
       3,
       {3, 1, 1, 2, 0, 0,        // bottom row: 1 1 1 2
        0, 4, 1, 2, 3, 0, 0, 0,  // literal of 4, even
        0, 3, 3, 2, 1, 0, 1, 0,  // literal of 3 padded, then a run
        0, 1},
       {{3, 2, 1, 0}, {1, 2, 3, 0}, {1, 1, 1, 2}}},
      {"RLE8 delta skips pixels",
       8,
       4,
       3,
       {1, 1, 0, 2, 2, 1, 1, 3, 0, 0, 4, 2, 0, 1},
       {{2, 2, 2, 2},
        {kUndefined, kUndefined, kUndefined, 3},
        {1, kUndefined, kUndefined, kUndefined}}},
      {"RLE8 early end of bitmap",
       8,
       4,
       3,
       {4, 1, 0, 1},
       {{kUndefined, kUndefined, kUndefined, kUndefined},
        {kUndefined, kUndefined, kUndefined, kUndefined},
        {1, 1, 1, 1}}},
      {"RLE8 early ends of line",
       8,
       4,
       3,
       {2, 1, 0, 0, 2, 2, 0, 0, 2, 3, 0, 1},
       {{3, 3, kUndefined, kUndefined},
        {2, 2, kUndefined, kUndefined},
        {1, 1, kUndefined, kUndefined}}},
      {"RLE8 complete picture without end of bitmap",
       8,
       4,
       2,
       {4, 1, 0, 0, 4, 2},
       {{2, 2, 2, 2}, {1, 1, 1, 1}}},
      {"RLE8 complete picture, last line ended, no end of bitmap",
       8,
       4,
       2,
       {4, 1, 0, 0, 4, 2, 0, 0},
       {{2, 2, 2, 2}, {1, 1, 1, 1}}},
      {"RLE8 delta to the end of a row",
       8,
       4,
       2,
       {1, 1, 0, 2, 3, 0, 0, 0, 4, 2, 0, 1},
       {{2, 2, 2, 2}, {1, kUndefined, kUndefined, kUndefined}}},
      {"RLE4 runs alternate nibbles; odd literal padded",
       4,
       5,
       2,
       {5, 0x12, 0, 0, 0, 5, 0x30, 0x21, 0x30, 0, 0, 1},
       {{3, 0, 2, 1, 3}, {1, 2, 1, 2, 1}}},
      {"RLE4 literal of 3 in 2 bytes",
       4,
       5,
       1,
       {0, 3, 0x12, 0x30, 2, 0x33, 0, 1},
       {{1, 2, 3, 3, 3}}},
  };
  for (const RleCase& c : cases) {
    SCOPED_TRACE(c.name);
    BmpFields f;
    f.bits = c.bits;
    // Compression 1 is RLE8 and 2 is RLE4; a method that does not match the depth is refused, as
    // the damaged files below show.
    f.compression = c.bits == 8 ? 1 : 2;
    f.width = c.width;
    f.height = c.height;
    f.palette = kFourColours;
    f.pixels.assign(c.data.begin(), c.data.end());
    Recorder sink;
    ASSERT_EQ(read(makeBmp(f), sink), "");
    EXPECT_EQ(sink.info.format, PixelFormat::kIndexed);
    Grid expected = c.indices;
    for (auto& row : expected) {
      // The comparison is by colour because the index of an undefined pixel is the reader's
      // choice. This palette has no white, so 0xFFFFFF cannot come from a defined pixel.
      for (uint32_t& v : row) v = v == kUndefined ? 0xFFFFFF : kFourColours[v];
    }
    EXPECT_EQ(sink.colours(), expected);
  }
}

TEST_F(BmpReader, UndefinedRlePixelsTakeAWhiteEntry) {
  struct Case {
    const char* name;
    std::vector<uint32_t> palette;
    std::vector<uint8_t> data;
    int undefinedIndex;
    uint32_t undefinedShows;
  };
  // With 256 entries there is no spare one to make white. Entry 200 is the one lighter colour
  // among equal dark ones, so the choice has a single right answer.
  std::vector<uint32_t> fullNoWhite(256, 0x101010);
  fullNoWhite[200] = 0xF0F0E0;
  std::vector<uint32_t> withWhite = {0x000000, 0xFFFFFF, 0xFF0000};
  const Case cases[] = {
      // A spare entry is made white; the palette's own entries stay.
      {"spare entry", kFourColours, {1, 1, 0, 1}, 4, 0xFFFFFF},
      {"existing white entry", withWhite, {1, 2, 0, 1}, 1, 0xFFFFFF},
      {"full palette without white: the lightest", fullNoWhite, {1, 1, 0, 1}, 200, 0xF0F0E0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BmpFields f;
    f.compression = 1;
    // The data of each case sets one pixel and ends the bitmap, which leaves the pixel at x = 1
    // undefined.
    f.width = 2;
    f.palette = c.palette;
    f.paletteSize = static_cast<uint32_t>(c.palette.size());
    f.pixels.assign(c.data.begin(), c.data.end());
    Recorder sink;
    ASSERT_EQ(read(makeBmp(f), sink), "");
    ASSERT_EQ(sink.rows.size(), 1u);
    EXPECT_EQ(static_cast<uint8_t>(sink.rows[0][1]), c.undefinedIndex);
    EXPECT_EQ(sink.colours()[0][1], c.undefinedShows);
    // The colours of the file must come through untouched whichever entry the reader uses. In the
    // first case the white one is entry 4, just past those compared here.
    for (size_t i = 0; i < c.palette.size(); ++i) {
      const uint8_t* entry = sink.info.palette + 3 * i;
      EXPECT_EQ(static_cast<uint32_t>(entry[0] << 16 | entry[1] << 8 | entry[2]), c.palette[i]);
    }
  }
  // A complete picture adds nothing to its palette.
  BmpFields f;
  f.compression = 1;
  f.width = 2;
  f.palette = kFourColours;
  // A run of two fills the row. The length is given because the string holds a zero byte and would
  // otherwise end there.
  f.pixels = std::string("\2\1\0\1", 4);
  Recorder sink;
  ASSERT_EQ(read(makeBmp(f), sink), "");
  // Bytes 12 to 14 are entry 4, the one made white in the first case above. Here it must stay
  // black, since no pixel is undefined.
  EXPECT_EQ(sink.info.palette[12] | sink.info.palette[13] | sink.info.palette[14], 0);
}

// RLE data builder: codes appended in stored order, bottom row first.
struct RleCodes {
  // The methods append to this string and return the object, so codes can be chained. They keep no
  // position and check nothing, which lets a test write data that leaves the picture.
  std::string bytes;
  RleCodes& run(int64_t count, uint8_t index) {
    // A count has one byte, so a longer run is split: 300 becomes a run of 255 and one of 45. A
    // count of 0 appends nothing.
    for (; count > 0; count -= 255) {
      bytes += static_cast<char>(std::min<int64_t>(count, 255));
      bytes += static_cast<char>(index);
    }
    return *this;
  }
  RleCodes& literal(const std::string& indices) {
    // The count must be 3 to 255, because 0, 1 and 2 after a zero byte mean end of line, end of
    // bitmap and delta. The zero byte is made by length and character, since a plain "\0" would
    // give an empty string.
    bytes += std::string(1, '\0') + static_cast<char>(indices.size()) + indices;
    // Literals are padded to an even number of bytes, or the next code would be read one byte off.
    if (indices.size() % 2 != 0) bytes += '\0';
    return *this;
  }
  RleCodes& delta(uint8_t dx, uint8_t dy) {
    // The step counts from the current position, to the right and towards the top, since rows are
    // stored bottom first.
    bytes += std::string("\0\2", 2) + static_cast<char>(dx) + static_cast<char>(dy);
    return *this;
  }
  RleCodes& endOfLine() {
    bytes += std::string("\0\0", 2);
    return *this;
  }
  RleCodes& endOfBitmap() {
    bytes += std::string("\0\1", 2);
    return *this;
  }
};

// A picture too large to decode at once is decoded a band of rows at a time
// (rows of 262144 pixels: four to a band); runs, deltas and line ends that
// cross from band to band, and bands that no code reaches, come out as
// decoding the whole would give them.
TEST_F(BmpReader, RleDataIsDecodedBandByBand) {
  // At four rows to a band, eleven rows make the bands 0 to 3, 4 to 7 and 8 to 10, the last one
  // short.
  const int32_t width = 262144, height = 11;
  const char undefined = 4;  // the spare entry made white
  // Stored rows, bottom first, as they must come out.
  std::vector<std::string> stored(height, std::string(width, undefined));
  RleCodes codes;
  // The run ends at x = 300 and the delta adds 10 to it, so the next code starts at x = 310 of row
  // 5. The column has to survive the change of band.
  codes.run(300, 1).delta(10, 5);  // row 0, then on to row 5 in the next band
  stored[0].replace(0, 300, 300, '\1');
  codes.literal(std::string("\2\3\1\2", 4)).endOfLine();  // row 5 from x = 310
  stored[5].replace(310, 4, std::string("\2\3\1\2", 4));
  codes.endOfLine();                // row 6 stays undefined
  // Splits into 1028 runs of 255 and one of 4, which fill the row exactly. The end of line then
  // moves to row 8, the first of the last band.
  codes.run(width, 3).endOfLine();  // row 7, the band's last
  stored[7].assign(width, '\3');
  // From x = 0 of row 8 to x = 5 of row 10; after the run of 7 the position is x = 12, where the
  // damaged data further down goes on.
  codes.delta(5, 2).run(7, 2);  // from row 8 on to row 10, the top
  stored[10].replace(5, 7, 7, '\2');

  BmpFields f;
  f.compression = 1;
  f.width = width;
  f.height = height;
  f.palette = kFourColours;
  // The end code is added to a copy, so that codes stays open and can be continued with damaged
  // data below.
  f.pixels = RleCodes(codes).endOfBitmap().bytes;
  Recorder sink;
  ASSERT_EQ(read(makeBmp(f), sink), "");
  ASSERT_EQ(sink.rows.size(), static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) {
    // The sink has the top row first and stored has the bottom row first, so y = 0 is compared
    // with stored[10].
    EXPECT_TRUE(sink.rows[y] == stored[height - 1 - y]) << "row " << y << " from the top";
  }
  EXPECT_EQ(sink.colours()[height - 1][width - 1], 0xFFFFFFu) << "undefined pixels are white";

  // Damage in the last band is found before the first row is handed on.
  f.pixels = RleCodes(codes).run(width, 1).bytes;  // past the end of the top row
  // The run of a full width starts at x = 12 of the top row and passes its end by 12 pixels. A
  // second Recorder is needed because the first has already counted a begin.
  Recorder refused;
  EXPECT_EQ(read(makeBmp(f), refused), "refused: RLE data runs past the end of a row");
  EXPECT_EQ(refused.begins, 0);
}

// --- Damaged and unreadable files -------------------------------------------

struct RefusalCase {
  const char* name;
  std::string file;
  const char* reason;  // part of the message
};

// Starts from a good 4 x 2 picture of 8 bits and applies one change, so that a refusal has a
// single cause. The change is made before makeBmp runs, so sizes and offsets follow it unless the
// change sets them.
std::string with(const std::function<void(BmpFields&)>& change) {
  BmpFields f;
  f.width = 4;
  f.height = 2;
  f.palette = kFourColours;
  f.pixels = packRows(8, {{0, 1, 2, 3}, {3, 2, 1, 0}});
  change(f);
  return makeBmp(f);
}

// Overwrites four bytes of a finished file, for values makeBmp cannot take itself: given the huge
// header size as a field, it would try to build a header of nearly 4 GB. The place must lie inside
// the file.
std::string patched(std::string file, size_t at, uint32_t value) {
  std::string field;
  put32(field, value);
  return file.replace(at, 4, field);
}

// Keeps the width of 4 and the four colours of the base picture, so a row is full after four
// pixels and an index above 3 lies beyond the palette.
std::string rle(uint32_t bits, int32_t height, const std::vector<uint8_t>& data) {
  return with([&](BmpFields& f) {
    f.bits = bits;
    f.compression = bits == 8 ? 1 : 2;
    f.height = height;
    f.pixels.assign(data.begin(), data.end());
  });
}

// The palette is cleared so that the pixels follow the masks directly. Their values do not matter,
// since the masks themselves are what the reader must refuse.
std::string masked(uint32_t bits, std::vector<uint32_t> masks) {
  return with([&](BmpFields& f) {
    f.bits = bits;
    f.compression = 3;
    f.palette.clear();
    f.masks = masks;
    f.pixels = packRows(bits, {{1, 2, 3, 4}, {5, 6, 7, 8}});
  });
}

TEST_F(BmpReader, DamagedOrUnreadableFilesAreRefusedBeforeAnyRow) {
  const std::string good = with([](BmpFields&) {});
  const RefusalCase cases[] = {
      {"empty file", "", "not a BMP file"},
      {"other signature", "GIF89a" + good.substr(6), "not a BMP file"},
      {"OS/2 bitmap array", with([](BmpFields& f) { f.signature = "BA"; }), "bitmap array"},
      {"OS/2 icon", with([](BmpFields& f) { f.signature = "IC"; }), "icon"},
      {"cut inside the file header", good.substr(0, 10), "ends inside the header"},
      {"cut inside the info header", with([](BmpFields& f) { f.fileSize = 0; }).substr(0, 40),
       "ends inside the header"},
      {"file-size field beyond the file", with([](BmpFields& f) { f.fileSize = 5000; }),
       "shorter than its header says"},
      {"unknown header size", with([](BmpFields& f) { f.infoSize = 66; }), "header size 66"},
      {"huge header size", patched(good, 14, 0xFFFFFFF0), "header size 4294967280"},
      {"planes not 1", with([](BmpFields& f) { f.planes = 3; }), "planes"},
      {"3 bits per pixel", with([](BmpFields& f) { f.bits = 3; }), "bits-per-pixel field 3"},
      {"30000 bits per pixel", with([](BmpFields& f) { f.bits = 30000; }), "bits-per-pixel"},
      {"64 bits per pixel", with([](BmpFields& f) { f.bits = 64; }), "64 bits per pixel"},
      {"embedded JPEG", with([](BmpFields& f) { f.infoSize = 124, f.bits = 0, f.compression = 4; }),
       "JPEG"},
      {"embedded PNG", with([](BmpFields& f) { f.infoSize = 124, f.bits = 0, f.compression = 5; }),
       "PNG"},
      {"OS/2 Huffman 1D",
       with([](BmpFields& f) { f.infoSize = 64, f.bits = 1, f.compression = 3; }), "Huffman"},
      {"OS/2 RLE24", with([](BmpFields& f) { f.infoSize = 64, f.bits = 24, f.compression = 4; }),
       "RLE24"},
      {"unknown compression", with([](BmpFields& f) { f.compression = 9; }),
       "compression method 9"},
      {"bit fields on a palette picture", with([](BmpFields& f) { f.compression = 3; }),
       "bit-field compression with 8 bits"},
      {"width 0", with([](BmpFields& f) { f.width = 0; }), "width 0"},
      {"negative width", with([](BmpFields& f) { f.width = -4; }), "not positive"},
      {"height 0", with([](BmpFields& f) { f.height = 0; }), "height is 0"},
      {"3000000 x 2000000", with([](BmpFields& f) { f.width = 3000000, f.height = 2000000; }),
       "400 million"},
      {"tallest top-down height", with([](BmpFields& f) { f.height = INT32_MIN; }), "400 million"},
      {"densities 30000000 by 3", with([](BmpFields& f) { f.xDensity = 30000000, f.yDensity = 3; }),
       "pixels-per-metre"},
      {"pixel offset past the end", with([](BmpFields& f) { f.offset = 100000; }),
       "past the end of the file"},
      {"pixel offset inside the header", with([](BmpFields& f) { f.offset = 20; }),
       "inside the header"},
      {"image-size field beyond the file", with([](BmpFields& f) { f.imageSize = 100000; }),
       "image-size field"},
      {"palette-size field far too large", with([](BmpFields& f) { f.paletteSize = 305402420; }),
       "palette-size field"},
      // 100 entries of four bytes, where 224 bytes follow the header: fewer
      // entries than bytes, but more than the entries those bytes hold.
      {"palette-size field a little too large", with([](BmpFields& f) {
         f.paletteSize = 100;
         f.gap = 200;
       }),
       "palette-size field"},
      {"palette picture without a palette", with([](BmpFields& f) { f.palette.clear(); }),
       "without a palette"},
      {"pixels cut short",
       with([](BmpFields& f) { f.fileSize = 0, f.pixels.resize(f.pixels.size() - 1); }),
       "ends inside the pixel data"},
      {"no pixel data at all", with([](BmpFields& f) { f.pixels.clear(); }),
       "past the end of the file"},
      {"empty blue mask", masked(16, {0xFF00, 0x00FF, 0}), "blue bit-field mask is empty"},
      {"overlapping masks", masked(16, {0xF800, 0x0FE0, 0x001F}), "overlap"},
      {"mask with gaps", masked(16, {0xF000, 0x0A00, 0x001F}), "gaps"},
      {"mask wider than the pixel", masked(16, {0x1F0000, 0x07E0, 0x001F}), "does not fit"},
      {"masks cut short", with([](BmpFields& f) {
         // The one mask given leaves 4 bytes after the header where three masks need 12, and with
         // palette and pixels cleared the file ends there, at 58 bytes.
         f.bits = 32, f.compression = 3, f.palette.clear(), f.pixels.clear(), f.masks = {0xFF};
       }),
       "ends inside the bit-field masks"},
      {"RLE8 on 4 bits", with([](BmpFields& f) { f.bits = 4, f.compression = 1; }), "RLE8"},
      {"RLE4 on 8 bits", with([](BmpFields& f) { f.compression = 2; }), "RLE4"},
      {"RLE top-down", rle(8, -2, {4, 1, 0, 1}), "top-down"},
      {"RLE run past the end of a row", rle(8, 2, {5, 1, 0, 1}), "end of a row"},
      {"RLE literal past the end of a row", rle(8, 2, {2, 1, 0, 3, 1, 1, 1, 0}), "end of a row"},
      {"RLE4 run past the end of a row", rle(4, 2, {4, 0x11, 1, 0x11, 0, 1}), "end of a row"},
      {"RLE run above the top row", rle(8, 2, {0, 0, 0, 0, 1, 1, 0, 1}), "end of the picture"},
      {"RLE delta past the right edge", rle(8, 2, {0, 2, 5, 0, 0, 1}), "outside the picture"},
      {"RLE delta above the top row", rle(8, 2, {0, 2, 0, 3, 0, 1}), "outside the picture"},
      {"RLE data cut short", rle(8, 2, {4, 1}), "ends before its end-of-bitmap"},
      {"RLE data cut inside a delta", rle(8, 2, {0, 2, 1}), "inside a delta"},
      {"RLE data cut inside a literal", rle(8, 2, {0, 4, 1, 2}), "inside a literal"},
      {"RLE index beyond the palette", rle(8, 2, {1, 7, 0, 1}), "index 7"},
      {"RLE4 index beyond the palette", rle(4, 2, {0, 3, 0x12, 0x90, 0, 1}), "index 9"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder sink;
    std::string result = read(c.file, sink);
    // A file that is wrongly accepted gives "", which does not contain the reason either, so this
    // one check covers both acceptance and the wrong message.
    EXPECT_NE(result.find(c.reason), std::string::npos) << result;
    // A reader that found the damage only while handing on rows would have called begin by then.
    EXPECT_EQ(sink.begins, 0);
  }
}

TEST_F(BmpReader, IndicesBeyondThePaletteAreRefused) {
  struct Case {
    const char* name;
    uint32_t bits;
    std::vector<uint32_t> palette;
    std::vector<uint32_t> row;
    const char* reason;
  };
  // Each row holds the last valid index next to the first invalid one, such as 100 and 101 for 101
  // colours, so a limit that is off by one shows.
  const Case cases[] = {
      {"8 bits, 101 colours",
       8,
       std::vector<uint32_t>(101, 0x808080),
       {0, 100, 101},
       "index 101 lies beyond the palette of 101 colours"},
      {"4 bits, 13 colours", 4, std::vector<uint32_t>(13, 0x808080), {12, 13}, "index 13"},
      {"1 bit, 1 colour", 1, {0x4040FF}, {0, 0, 1}, "index 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BmpFields f;
    f.bits = c.bits;
    f.width = static_cast<int32_t>(c.row.size());
    f.palette = c.palette;
    // The size is stated exactly, so the limit comes from the file and not from the 256 or 16
    // values the depth could hold.
    f.paletteSize = static_cast<uint32_t>(c.palette.size());
    f.pixels = packRow(c.bits, c.row);
    Recorder sink;
    // Just the message is checked here, not whether begin or rows came before it.
    EXPECT_NE(read(makeBmp(f), sink).find(c.reason), std::string::npos);
  }
  // The same palette is fine while the pixels stay inside it.
  BmpFields f;
  f.bits = 1;
  f.width = 3;
  f.palette = {0x4040FF};
  f.paletteSize = 1;
  f.pixels = packRow(1, {0, 0, 0});
  Recorder sink;
  EXPECT_EQ(read(makeBmp(f), sink), "");
}

// Every shorter prefix of a file lacks something the picture needs.
TEST_F(BmpReader, EveryCutOfAFileIsRefused) {
  // The size field is 0 in these files, so it cannot give a cut away and the reader has to notice
  // the missing bytes where it needs them. Four pixels of 8 or 32 bits fill a row without padding,
  // so even the last byte of the pixel data is needed.
  const std::string files[] = {
      with([](BmpFields& f) { f.fileSize = 0; }),
      with([](BmpFields& f) {
        f.fileSize = 0, f.bits = 32, f.compression = 3, f.infoSize = 124, f.palette.clear();
        f.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
        f.pixels = packRows(32, {{1, 2, 3, 4}, {5, 6, 7, 8}});
      }),
      with([](BmpFields& f) { f.fileSize = 0, f.infoSize = 12; }),
      // The data ends with rows missing, so only the end-of-bitmap code
      // makes it whole.
      with([](BmpFields& f) {
        f.fileSize = 0, f.compression = 1, f.height = 3;
        // A run of four, an end of line, a literal of 1 2 3 0 and the end of the bitmap. Two of
        // the three rows are described and the top one stays undefined.
        f.pixels = std::string("\4\1\0\0\0\4\1\2\3\0\0\1", 12);
      }),
  };
  for (const std::string& file : files) {
    Recorder whole;
    // The uncut file has to be readable first, or the refusals below would prove nothing about the
    // cuts.
    ASSERT_EQ(read(file, whole), "");
    // From the empty file up to one byte short of the whole, which puts a cut inside each part:
    // file header, info header, masks or palette, and pixels.
    for (size_t length = 0; length < file.size(); ++length) {
      SCOPED_TRACE(length);
      Recorder sink;
      EXPECT_NE(read(file.substr(0, length), sink), "");
    }
  }
}

}  // namespace
}  // namespace kantero::convert
