// SPDX-License-Identifier: Apache-2.0
// The Pi reader: pictures whose bit streams are written out here bit by bit,
// and the refusals a damaged file must meet. (Missing files, cut and damaged
// samples: the suite over all readers, reader_contract_test.cpp.)
#include <cstdint>
#include <string>
#include <vector>

#include "convert/raster.h"
#include "convert/sinks_for_tests.h"
#include "gtest/gtest.h"
#include "support/temp_folder.h"

namespace kantero::convert {
namespace {

using testing::TempFolder;
using CollectSink = testing::OrderCheckingSink;

std::string be16(int v) { return {static_cast<char>(v >> 8 & 0xFF), static_cast<char>(v & 0xFF)}; }

// "1 0 00 110" -> bytes, most significant bit first, the last byte filled
// with zero bits; spaces are for the reader of the test.
std::string bitBytes(const std::string& bits) {
  std::string bytes;
  int count = 0;
  for (char c : bits) {
    if (c == ' ') continue;
    if (count % 8 == 0) bytes += '\0';
    if (c == '1') bytes.back() = static_cast<char>(bytes.back() | 0x80 >> count % 8);
    ++count;
  }
  return bytes;
}

struct PiParts {
  std::string comment = "ex";
  std::string dummy;  // bytes between the 0x1A and the 0x00
  uint8_t mode = 0;
  uint8_t aspectN = 0, aspectM = 0;
  uint8_t bitsPerPixel = 4;
  std::string extension;
  int width = 4, height = 2;
  std::string palette;  // empty: all black, unless mode bit 7 says none
  std::string data;
};

std::string buildPi(const PiParts& p) {
  std::string palette = p.palette;
  if (palette.empty() && !(p.mode & 0x80)) palette.assign(3 << p.bitsPerPixel, '\0');
  std::string s = "Pi" + p.comment + '\x1A' + p.dummy + '\0';
  s += static_cast<char>(p.mode);
  s += static_cast<char>(p.aspectN);
  s += static_cast<char>(p.aspectM);
  s += static_cast<char>(p.bitsPerPixel);
  s += "TEST" + be16(static_cast<int>(p.extension.size())) + p.extension;
  s += be16(p.width) + be16(p.height);
  return s + palette + p.data;
}

// The 4 x 2 example: white row, then white, white, red, red.
PiParts exampleParts() {
  PiParts p;
  p.palette.assign(48, '\0');
  p.palette[3 * 12] = '\xF0';
  p.palette.replace(3 * 15, 3, "\xF0\xF0\xF0");
  p.data = std::string("\xE2\x24\xC0\x00\x00\x00\x00", 7);
  return p;
}
const std::vector<uint8_t> kExamplePixels = {15, 15, 15, 15, 15, 15, 12, 12};

CollectSink decode(const std::string& bytes) {
  TempFolder folder;
  folder.write("picture.pi", bytes);
  CollectSink sink;
  readPi(folder.file("picture.pi").c_str(), sink);
  EXPECT_EQ(sink.ends, 1);
  return sink;
}

TEST(ReadPi, WorkedExampleGivesIndicesPaletteAndSize) {
  std::string bytes = buildPi(exampleParts());
  ASSERT_EQ(bytes.size(), 75u);
  CollectSink sink = decode(bytes);
  EXPECT_EQ(sink.info.width, 4);
  EXPECT_EQ(sink.info.height, 2);
  EXPECT_EQ(sink.info.format, PixelFormat::kIndexed);
  EXPECT_EQ(sink.info.orientation, 1);
  EXPECT_EQ(sink.pixels(), kExamplePixels);
  std::vector<uint8_t> palette(sink.info.palette, sink.info.palette + 768);
  std::vector<uint8_t> expected(768, 0);
  expected[3 * 12] = 255;
  expected[3 * 15] = expected[3 * 15 + 1] = expected[3 * 15 + 2] = 255;
  EXPECT_EQ(palette, expected);
}

TEST(ReadPi, ColourCodesGiveEveryListPosition) {
  // A 2 x 1 picture: the first colour's code under test (left colour 0,
  // whose list starts 0, N-1, N-2, ...), then list position 0 of that
  // colour, then a copy of the first pair. Colour = (0 - k) mod N.
  struct Case {
    int bits;
    const char* code;
    int k;
  };
  const Case cases[] = {
      {4, "10", 0},
      {4, "11", 1},
      {4, "000", 2},
      {4, "001", 3},
      {4, "01000", 4},
      {4, "01011", 7},
      {4, "011000", 8},
      {4, "011111", 15},
      {8, "10", 0},
      {8, "001", 3},
      {8, "01011", 7},
      {8, "0110000", 8},
      {8, "0110111", 15},
      {8, "011100000", 16},
      {8, "011101111", 31},
      {8, "01111000000", 32},
      {8, "01111011111", 63},
      {8, "0111110000000", 64},
      {8, "0111110111111", 127},
      {8, "01111110000000", 128},
      {8, "01111111111111", 255},
  };
  for (const Case& c : cases) {
    PiParts p;
    p.bitsPerPixel = static_cast<uint8_t>(c.bits);
    p.width = 2;
    p.height = 1;
    p.data = bitBytes(std::string(c.code) + " 10 00 0") + std::string(4, '\0');
    CollectSink sink = decode(buildPi(p));
    const int colours = 1 << c.bits;
    const uint8_t colour = static_cast<uint8_t>((colours - c.k) % colours);
    EXPECT_EQ(sink.pixels(), (std::vector<uint8_t>{colour, colour}))
        << c.bits << " bits, code " << c.code;
  }
}

TEST(ReadPi, UsedColoursMoveToTheFrontOfTheirList) {
  // Left 0: k 0 -> 0, k 1 -> 15. Copy. Literals: left 15 k 3 -> 12 (list of
  // 15 becomes 12 15 14 13 11 ...); left 12 k 13 -> 15; left 15 k 1 -> 15
  // (moved back one place, list becomes 15 12 14 ...); left 15 k 1 -> 12.
  PiParts p;
  p.width = 6;
  p.height = 1;
  p.data = bitBytes("10 11  00 0  00  001 011101 1  11 11") + std::string(4, '\0');
  EXPECT_EQ(decode(buildPi(p)).pixels(), (std::vector<uint8_t>{0, 15, 12, 15, 15, 12}));
}

TEST(ReadPi, PositionCodesCopyFromTheirPlaces) {
  struct Case {
    const char* what;
    int width, height;
    const char* bits;
    std::vector<uint8_t> pixels;
  };
  const Case cases[] = {
      // Row 0: 0 15 14 13 (copy, then literals). Row 1: position 3 (row up,
      // one right) and 4 (row up, one left). Row 2: position 2 (two rows up)
      // and 1 (row up).
      {"positions 1 to 4",
       4,
       3,
       "10 11 00 0 00 11 11 0  110 0 111 0  10 0 01 0",
       {0, 15, 14, 13, 15, 14, 15, 14, 0, 15, 15, 14}},
      {"position 0 takes the pair just before when its pixels match",
       6,
       1,
       "10 10 00 0 00 11 10 0 00 0",
       {0, 0, 15, 15, 15, 15}},
      {"position 0 takes the pair before that when they differ",
       6,
       1,
       "10 10 00 0 00 11 11 0 00 0",
       {0, 0, 15, 14, 0, 0}},
      {"an overlapping copy repeats its source; before the picture, the first pair repeats",
       8,
       1,
       "10 11 00 11000",
       {0, 15, 0, 15, 0, 15, 0, 15}},
      {"odd width: pairs run across the row end",
       3,
       2,
       "10 11 00 0 00 11 10 0 01 0",
       {0, 15, 14, 14, 15, 14}},
      {"a copy is cut at the end of the picture", 3, 1, "10 11 00 101", {0, 15, 0}},
      {"the picture may end inside a literal pair", 3, 1, "10 11 00 0 00 11", {0, 15, 14}},
      {"width 1: position 3 copies the pixel onto itself",
       1,
       4,
       "10 11 111 0 110 0",
       {0, 15, 0, 0}},
      // Read literally from before the picture, an odd distance would turn
      // pixel 0 into the second colour; the first two colours stay.
      {"the first copy keeps the first two colours at an odd distance",
       3,
       2,
       "10 11 01 100 00 0",
       {0, 15, 15, 0, 0, 15}},
      {"the same position after a literal run is a copy again",
       4,
       2,
       "10 11 00 0 00 11 11 0 00 100",
       {0, 15, 14, 13, 0, 15, 14, 13}},
  };
  for (const Case& c : cases) {
    PiParts p;
    p.width = c.width;
    p.height = c.height;
    p.data = bitBytes(c.bits) + std::string(4, '\0');
    CollectSink sink = decode(buildPi(p));
    EXPECT_EQ(sink.pixels(), c.pixels) << c.what;
  }
}

TEST(ReadPi, AspectRatioRepeatsRowsOrColumns) {
  struct Case {
    uint8_t n, m;
    int rowRepeat, columnRepeat;
    bool warns;
  };
  const Case cases[] = {
      {0, 0, 1, 1, false}, {1, 1, 1, 1, false}, {0, 2, 1, 1, false}, {2, 0, 1, 1, false},
      {2, 1, 2, 1, false}, {4, 2, 2, 1, false}, {3, 1, 3, 1, false}, {1, 2, 1, 2, false},
      {3, 2, 1, 1, true},  {2, 3, 1, 1, true},
  };
  for (const Case& c : cases) {
    PiParts p = exampleParts();
    p.aspectN = c.n;
    p.aspectM = c.m;
    ::testing::internal::CaptureStderr();
    CollectSink sink = decode(buildPi(p));
    const std::string err = ::testing::internal::GetCapturedStderr();
    SCOPED_TRACE(::testing::Message() << "aspect " << int{c.n} << ":" << int{c.m});
    EXPECT_EQ(err.find("warning") != std::string::npos, c.warns) << err;
    ASSERT_EQ(sink.info.width, 4 * c.columnRepeat);
    ASSERT_EQ(sink.info.height, 2 * c.rowRepeat);
    for (int y = 0; y < sink.info.height; ++y) {
      for (int x = 0; x < sink.info.width; ++x) {
        EXPECT_EQ(sink.rows[y][x], kExamplePixels[y / c.rowRepeat * 4 + x / c.columnRepeat])
            << "x " << x << " y " << y;
      }
    }
  }
}

TEST(ReadPi, StoredPaletteIsRedGreenBlueAndSixteenColourLevelsUseTheHighNibble) {
  struct Case {
    int bits;
    uint8_t stored, expected;
  };
  const Case cases[] = {{4, 0xF0, 255},  {4, 0xFF, 255},  {4, 0x70, 119}, {4, 0x0F, 0},
                        {8, 0xF0, 0xF0}, {8, 0x7F, 0x7F}, {8, 0x01, 0x01}};
  for (const Case& c : cases) {
    PiParts p;
    p.bitsPerPixel = static_cast<uint8_t>(c.bits);
    p.width = 2;
    p.height = 1;
    p.palette.assign(3 << c.bits, '\0');
    const size_t last = p.palette.size() - 3;
    p.palette[last + 1] = static_cast<char>(c.stored);  // green only
    p.data = bitBytes("10 10 00 0") + std::string(4, '\0');
    CollectSink sink = decode(buildPi(p));
    SCOPED_TRACE(::testing::Message() << c.bits << " bits, byte " << int{c.stored});
    EXPECT_EQ(sink.info.palette[last], 0);
    EXPECT_EQ(sink.info.palette[last + 1], c.expected);
    EXPECT_EQ(sink.info.palette[last + 2], 0);
    if (c.bits == 4) {
      EXPECT_EQ(sink.info.palette[3 * 16 + 1], 0) << "entries past 15 stay black";
    }
  }
}

TEST(ReadPi, FilesWithoutAPaletteUseTheDefaultOne) {
  struct Case {
    int bits;
    int index;
    uint8_t r, g, b;
  };
  const Case cases[] = {
      {4, 0, 0, 0, 0},       {4, 1, 0, 0, 0x77},          {4, 2, 0x77, 0, 0},
      {4, 4, 0, 0x77, 0},    {4, 7, 0x77, 0x77, 0x77},    {4, 8, 0, 0, 0},
      {4, 9, 0, 0, 0xFF},    {4, 12, 0, 0xFF, 0},         {4, 15, 0xFF, 0xFF, 0xFF},
      {8, 0, 0, 0, 0},       {8, 0xFF, 0xE0, 0xE0, 0xC0}, {8, 0x25, 0x20, 0x20, 0x40},
      {8, 0x1C, 0xE0, 0, 0}, {8, 0xE0, 0, 0xE0, 0},       {8, 0x03, 0, 0, 0xC0},
  };
  for (const Case& c : cases) {
    PiParts p = exampleParts();
    p.mode = 0x80;
    p.palette.clear();
    p.bitsPerPixel = static_cast<uint8_t>(c.bits);
    if (c.bits == 8) p.data = bitBytes("10 10 00 11") + std::string(4, '\0');
    CollectSink sink = decode(buildPi(p));
    SCOPED_TRACE(::testing::Message() << c.bits << " bits, index " << c.index);
    EXPECT_EQ(sink.info.palette[3 * c.index], c.r);
    EXPECT_EQ(sink.info.palette[3 * c.index + 1], c.g);
    EXPECT_EQ(sink.info.palette[3 * c.index + 2], c.b);
    if (c.bits == 4) {
      EXPECT_EQ(sink.pixels(), kExamplePixels) << "the data follows the height at once";
    }
  }
}

TEST(ReadPi, CommentDummyAreaAndExtensionBlockAreSkipped) {
  struct Case {
    const char* what;
    std::string comment, dummy, extension;
  };
  const Case cases[] = {
      {"empty comment", "", "", ""},
      {"long Shift-JIS comment", std::string(500, 'c') + "\x83\x65\x83\x58", "", ""},
      {"dummy bytes after the 0x1A", "ex", "\x01\xFF\x1A", ""},
      {"extension block holding zeros and 0x1A", "ex", "", std::string("\0\x1A\0\0\x05", 5)},
      // The 0x1A and the 0x00 are each looked for within a MiB.
      {"comment and dummy area of almost a MiB each", std::string((1 << 20) - 1, 'c'),
       std::string((1 << 20) - 1, 'd'), ""},
  };
  for (const Case& c : cases) {
    PiParts p = exampleParts();
    p.comment = c.comment;
    p.dummy = c.dummy;
    p.extension = c.extension;
    EXPECT_EQ(decode(buildPi(p)).pixels(), kExamplePixels) << c.what;
  }
}

// Writers pad the stream with zero bits, some with fewer than 32 or none: a
// stream that holds every bit the picture needs is read whatever follows it,
// and one that lacks even one bit is cut short and refused, never finished
// with made-up zero bits.
TEST(ReadPi, AStreamIsReadWithoutPaddingButNotWithoutItsLastBits) {
  // An all-zero stream of a 2-pixel-wide picture takes 9 bits for the first
  // pair, then 8 bits per literal pair, 1 continuation bit and 3 bits per
  // copied pair: 4 rows need 29 bits, 5 rows 33, 6 rows 41. A first byte
  // 0xC0 makes the first colour code one bit shorter: 6 rows need 40, and the
  // last pair, a literal one, is followed by no continuation bit.
  const std::string zeros4(4, '\0'), zeros5(5, '\0');
  struct Case {
    int height;
    std::string data;
    bool accepted;
  };
  const Case cases[] = {
      {4, zeros4, true},                          // 3 bits of padding
      {4, std::string(3, '\0'), false},           // 5 bits short
      {5, zeros5, true},                          // 7 bits of padding
      {5, zeros4, false},                         // 1 bit short
      {6, "\xC0" + zeros4, true},                 // no padding at all
      {6, "\xC0" + std::string(3, '\0'), false},  // 8 bits short
      {6, zeros5, false},                         // 1 bit short
      {7, "\xC0" + zeros4 + std::string(8, '\0'), true},
  };
  for (const Case& c : cases) {
    PiParts p;
    p.width = 2;
    p.height = c.height;
    p.data = c.data;
    TempFolder folder;
    folder.write("picture.pi", buildPi(p));
    CollectSink sink;
    SCOPED_TRACE(::testing::Message() << c.height << " rows, " << c.data.size() << " bytes");
    if (c.accepted) {
      EXPECT_NO_THROW(readPi(folder.file("picture.pi").c_str(), sink));
      EXPECT_EQ(sink.ends, 1);
    } else {
      const std::string reason =
          testing::refusalReason([&] { readPi(folder.file("picture.pi").c_str(), sink); });
      EXPECT_NE(reason.find("ends inside the Pi picture data"), std::string::npos) << reason;
      EXPECT_EQ(sink.begins, 0) << "refused before any row";
    }
  }
}

// Damaged files: each must be refused with a reason that names the fault.
struct Damage {
  const char* what;
  std::string bytes;
  const char* reasonPart;
};

std::vector<Damage> damagedFiles() {
  auto with = [](auto change) {
    PiParts p = exampleParts();
    change(p);
    return buildPi(p);
  };
  const std::string good = buildPi(exampleParts());
  const size_t p = 6;  // the example's fixed header start
  return {
      {"empty file", "", "not a Pi file"},
      {"one byte", "P", "not a Pi file"},
      {"wrong case", "PI" + good.substr(2), "not a Pi file"},
      {"GIF signature", "GIF89a" + good.substr(6), "not a Pi file"},
      {"no 0x1A after the comment", "Pi comment without an end", "0x1A"},
      {"no 0x00 after the 0x1A", "Pi comment\x1A\x01\x02", "0x00"},
      {"comment longer than a MiB", with([](PiParts& q) { q.comment.assign(1 << 20, 'c'); }),
       "no 0x1A ends the comment within its first 1048576 bytes"},
      {"dummy area longer than a MiB", with([](PiParts& q) { q.dummy.assign(1 << 20, 'd'); }),
       "the area after the comment is not ended by 0x00"},
      {"file ends inside the fixed header", good.substr(0, p + 9), "header"},
      {"extension block runs past the end",
       with([](PiParts& q) { q.extension.assign(10, 'e'); }).substr(0, p + 10 + 8), "header"},
      {"extension length of 65535", good.substr(0, p + 8) + "\xFF\xFF" + good.substr(p + 10),
       "header"},
      {"file ends before the height", good.substr(0, p + 13), "header"},
      {"file ends inside the palette", good.substr(0, p + 14 + 47), "palette"},
      {"256 colours with a 16-colour palette", with([](PiParts& q) { q.bitsPerPixel = 8; }),
       "palette"},
      {"1 bit per pixel", with([](PiParts& q) { q.bitsPerPixel = 1; }), "bits per pixel"},
      {"24 bits per pixel", with([](PiParts& q) { q.bitsPerPixel = 24; }), "bits per pixel"},
      {"bit depth 0xFF", with([](PiParts& q) { q.bitsPerPixel = 0xFF; }), "bits per pixel"},
      {"width 0", with([](PiParts& q) { q.width = 0; }), "no pixels"},
      {"height 0", with([](PiParts& q) { q.height = 0; }), "no pixels"},
      {"65535 x 65535 pixels", with([](PiParts& q) { q.width = q.height = 0xFFFF; }), "larger"},
      {"width above 8192", with([](PiParts& q) {
         q.width = 8193;
         q.height = 1;
       }),
       "larger"},
      {"more than 16 Mi pixels", with([](PiParts& q) {
         q.width = 4096;
         q.height = 4097;
       }),
       "larger"},
      {"tall pixels beyond 400 million", with([](PiParts& q) {
         q.width = q.height = 4000;
         q.aspectN = 255;
         q.aspectM = 1;
       }),
       "larger"},
      {"copy length with 25 leading ones", with([](PiParts& q) {
         q.data = bitBytes("10 10 00 " + std::string(25, '1') + "0") + std::string(8, '\0');
       }),
       "copy length"},
      {"stream ends long before the picture", with([](PiParts& q) {
         q.width = 640;
         q.height = 400;
         q.data = bitBytes("10 11 00 0 00 11 11 1 11 11 1 11 11 1 11 11 1 11 11 1 11 11 1");
       }),
       "ends inside the Pi picture data"},
  };
}

TEST(ReadPi, DamagedFilesAreRefusedWithAReason) {
  for (const Damage& d : damagedFiles()) {
    TempFolder folder;
    folder.write("picture.pi", d.bytes);
    CollectSink sink;
    try {
      readPi(folder.file("picture.pi").c_str(), sink);
      ADD_FAILURE() << d.what << ": accepted";
    } catch (const ConvertError& e) {
      EXPECT_NE(std::string(e.what()).find(d.reasonPart), std::string::npos)
          << d.what << ": \"" << e.what() << "\"";
    }
    EXPECT_EQ(sink.ends, 0) << d.what;
  }
}

TEST(ReadPi, LongestAllowedCopyLengthIsCutAtThePictureEnd) {
  PiParts p = exampleParts();
  p.data = bitBytes("10 10 00 " + std::string(24, '1') + "0" + std::string(24, '1')) +
           std::string(4, '\0');
  EXPECT_EQ(decode(buildPi(p)).pixels(), std::vector<uint8_t>(8, 0));
}

}  // namespace
}  // namespace kantero::convert
