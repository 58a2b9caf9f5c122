// SPDX-License-Identifier: Apache-2.0
// The MAG reader: pictures built byte by byte here, and the refusals a
// damaged file must meet. (Missing files, cut and damaged samples: the
// suite over all readers, reader_contract_test.cpp.)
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

std::string le16(int v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)}; }
std::string le32(uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }

// Collects bits most significant first, as flag A stores them.
class BitWriter {
 public:
  void put(bool bit) {
    if (count_ % 8 == 0) bytes_ += '\0';
    if (bit) bytes_.back() = static_cast<char>(bytes_.back() | 0x80 >> count_ % 8);
    ++count_;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
  int count_ = 0;
};

// A MAG file made from its parts; streams follow the palette in `order`.
struct MagParts {
  uint8_t model = 0;
  uint8_t modelFlags = 0;
  uint8_t screenMode = 0;
  int x0 = 0, y0 = 0, x1 = 7, y1 = 0;
  std::string palette;  // empty: all black, 16 or 256 entries as the mode says
  std::string flagA, flagB, pixels;
  std::string order = "ABP";
  std::string comment;
  std::string beforeHeader;  // bytes between the 0x1A and the header marker
};

std::string buildMag(const MagParts& m) {
  std::string palette = m.palette;
  if (palette.empty()) palette.assign((m.screenMode & 0x80) ? 768 : 48, '\0');
  std::string streams;
  uint32_t offsetA = 0, offsetB = 0, offsetP = 0;
  for (char c : m.order) {
    uint32_t at = static_cast<uint32_t>(32 + palette.size() + streams.size());
    if (c == 'A') offsetA = at, streams += m.flagA;
    if (c == 'B') offsetB = at, streams += m.flagB;
    if (c == 'P') offsetP = at, streams += m.pixels;
  }
  std::string header;
  header += '\0';
  header += static_cast<char>(m.model);
  header += static_cast<char>(m.modelFlags);
  header += static_cast<char>(m.screenMode);
  header += le16(m.x0) + le16(m.y0) + le16(m.x1) + le16(m.y1);
  header += le32(offsetA) + le32(offsetB) + le32(static_cast<uint32_t>(m.flagB.size()));
  header += le32(offsetP) + le32(static_cast<uint32_t>(m.pixels.size()));
  return std::string("MAKI02  TESTuser name         ") + m.comment + '\x1A' + m.beforeHeader +
         header + palette + streams;
}

// The 8 x 3 example picture: red/green, red, blue/red.
std::string examplePalette() {
  std::string palette(48, '\0');
  palette[3 + 1] = '\xF0';  // entry 1: red
  palette[6 + 0] = '\xF0';  // entry 2: green
  palette[9 + 2] = '\xF0';  // entry 3: blue
  return palette;
}

MagParts exampleParts() {
  MagParts m;
  m.x1 = 7;
  m.y1 = 2;
  m.palette = examplePalette();
  m.flagA = std::string("\x60\x00", 2);
  m.flagB = "\x41\x45";
  m.pixels = "\x11\x11\x22\x22\x33\x33";
  return m;
}

CollectSink decode(const std::string& bytes) {
  TempFolder folder;
  folder.write("picture.mag", bytes);
  CollectSink sink;
  readMag(folder.file("picture.mag").c_str(), sink);
  EXPECT_EQ(sink.ends, 1);
  return sink;
}

std::vector<std::vector<uint8_t>> rowsOf(std::initializer_list<std::vector<uint8_t>> rows) {
  return rows;
}

TEST(ReadMag, WorkedExampleGivesIndicesPaletteAndSize) {
  std::string bytes = buildMag(exampleParts());
  ASSERT_EQ(bytes.size(), 121u);
  CollectSink sink = decode(bytes);
  EXPECT_EQ(sink.info.width, 8);
  EXPECT_EQ(sink.info.height, 3);
  EXPECT_EQ(sink.info.format, PixelFormat::kIndexed);
  EXPECT_EQ(sink.info.orientation, 1);
  EXPECT_EQ(sink.rows,
            rowsOf({{1, 1, 1, 1, 2, 2, 2, 2}, {1, 1, 1, 1, 1, 1, 1, 1}, {3, 3, 3, 3, 1, 1, 1, 1}}));
  std::vector<uint8_t> palette(sink.info.palette, sink.info.palette + 768);
  std::vector<uint8_t> expected(768, 0);
  expected[3 * 1] = 255;      // red
  expected[3 * 2 + 1] = 255;  // green
  expected[3 * 3 + 2] = 255;  // blue
  EXPECT_EQ(palette, expected);
}

TEST(ReadMag, PaletteIsGreenRedBlueAndSixteenColourLevelsUseTheHighNibble) {
  struct Case {
    uint8_t screenMode;
    uint8_t stored;
    uint8_t expected;
  };
  const Case cases[] = {
      {0x00, 0xFF, 255},  {0x00, 0xF0, 255},  {0x00, 0x7F, 119},
      {0x00, 0x70, 119},  {0x00, 0x1F, 17},   {0x00, 0x0F, 0},
      {0x80, 0xF0, 0xF0}, {0x80, 0x7F, 0x7F}, {0x80, 0x01, 0x01},
  };
  for (const Case& c : cases) {
    MagParts m;
    m.screenMode = c.screenMode;
    m.palette.assign((c.screenMode & 0x80) ? 768 : 48, '\0');
    // The last entry stores green = blue = the byte and red = 0, so a reader
    // that takes the bytes as R, G, B shows the byte in red.
    const size_t last = m.palette.size() - 3;
    m.palette[last] = static_cast<char>(c.stored);
    m.palette[last + 1] = '\0';
    m.palette[last + 2] = static_cast<char>(c.stored);
    m.flagA = std::string(1, '\0');
    m.pixels.assign(8, '\0');
    CollectSink sink = decode(buildMag(m));
    const int entry = (c.screenMode & 0x80) ? 255 : 15;
    SCOPED_TRACE(::testing::Message() << "mode " << int{c.screenMode} << " byte " << int{c.stored});
    EXPECT_EQ(sink.info.palette[3 * entry], 0) << "red";
    EXPECT_EQ(sink.info.palette[3 * entry + 1], c.expected) << "green";
    EXPECT_EQ(sink.info.palette[3 * entry + 2], c.expected) << "blue";
    if (!(c.screenMode & 0x80)) {
      EXPECT_EQ(sink.info.palette[3 * 16 + 1], 0) << "entries past 15 stay black";
    }
  }
}

// Stored pixel n of each row has index n mod 16 (16 colours) or n (256), so
// a row shows which stored columns survived the crop.
struct CropCase {
  uint8_t screenMode;
  int x0, x1;
  int storedWidth;
  int firstKept;
};

TEST(ReadMag, RowsAreCroppedToTheHeaderRectangle) {
  const CropCase cases[] = {
      {0x00, 0, 7, 8, 0},   {0x00, 3, 12, 16, 3}, {0x00, 8, 15, 8, 0},
      {0x00, 13, 13, 8, 5}, {0x00, 7, 8, 16, 7},  {0x80, 6, 9, 8, 2},
      {0x80, 4, 7, 4, 0},   {0x80, 3, 4, 8, 3},   {0x80, 5, 5, 4, 1},
  };
  for (const CropCase& c : cases) {
    const bool colours256 = c.screenMode & 0x80;
    MagParts m;
    m.screenMode = c.screenMode;
    m.x0 = c.x0;
    m.x1 = c.x1;
    m.y0 = 5;
    m.y1 = 6;  // two rows, the second copied from the first by flag 4
    for (int n = 0; n < c.storedWidth; n += colours256 ? 1 : 2) {
      const int twoPixels = (n % 16) << 4 | (n + 1) % 16;
      m.pixels += static_cast<char>(colours256 ? n : twoPixels);
    }
    const int flagBytes = c.storedWidth / (colours256 ? 4 : 8);
    BitWriter a;
    for (int i = 0; i < flagBytes; ++i) a.put(false);
    for (int i = 0; i < flagBytes; ++i) a.put(true);
    m.flagA = a.bytes();
    m.flagB.assign(flagBytes, '\x44');
    CollectSink sink = decode(buildMag(m));
    SCOPED_TRACE(::testing::Message()
                 << "mode " << int{c.screenMode} << " x " << c.x0 << ".." << c.x1);
    const int width = c.x1 - c.x0 + 1;
    ASSERT_EQ(sink.info.width, width);
    ASSERT_EQ(sink.info.height, 2);
    std::vector<uint8_t> expected;
    for (int x = 0; x < width; ++x) {
      int n = c.firstKept + x;
      expected.push_back(static_cast<uint8_t>(colours256 ? n : n % 16));
    }
    EXPECT_EQ(sink.rows[0], expected);
    EXPECT_EQ(sink.rows[1], expected);
  }
}

TEST(ReadMag, TwoHundredLinePicturesAreRowDoubledExceptOnMsx) {
  struct Case {
    uint8_t model, modelFlags, screenMode;
    bool doubled;
  };
  const Case cases[] = {
      {0x00, 0x00, 0x00, false}, {0x00, 0x00, 0x01, true},  {0xFF, 0x00, 0x01, true},
      {0x68, 0x00, 0x01, true},  {0x00, 0x00, 0x81, true},  {0x00, 0x00, 0x80, false},
      {0x00, 0x00, 0x03, true},  {0x03, 0x00, 0x01, false}, {0x03, 0x04, 0x00, true},
      {0x03, 0x00, 0x00, false},
  };
  for (const Case& c : cases) {
    MagParts m = exampleParts();
    m.model = c.model;
    m.modelFlags = c.modelFlags;
    m.screenMode = c.screenMode;
    if (c.screenMode & 0x80) {
      m.palette.assign(768, '\0');
      m.flagA = std::string("\0\0\0", 3);  // 2 flag bytes a row, all new data
      m.pixels.clear();
      for (int n = 0; n < 24; ++n) m.pixels += static_cast<char>(n);
    }
    CollectSink sink = decode(buildMag(m));
    SCOPED_TRACE(::testing::Message() << "model " << int{c.model} << " flags " << int{c.modelFlags}
                                      << " mode " << int{c.screenMode});
    ASSERT_EQ(sink.info.height, c.doubled ? 6 : 3);
    ASSERT_EQ(sink.rows.size(), c.doubled ? 6u : 3u);
    if (c.doubled) {
      for (int y = 0; y < 3; ++y) EXPECT_EQ(sink.rows[2 * y], sink.rows[2 * y + 1]) << "row " << y;
      EXPECT_NE(sink.rows[0], sink.rows[4]);
    }
  }
}

TEST(ReadMag, EveryCopyVectorTakesTheUnitItNames) {
  // 20 units of 4 pixels a row, 18 rows. Rows 0..16 are all new data with
  // unit (row r, column u) = bytes r, u. Row 17 uses flags 1..15 on units
  // 4..18, so each copy's source is seen in its bytes; with a ring of the
  // last 17 rows, row 17 overwrites row 0, which flag 15 must not read.
  const int units = 20, flagBytes = 10, rows = 18;
  // Pixel vectors (dx in pixels, dy in rows) of flags 1..15.
  const int dxPixels[16] = {0, 4, 8, 16, 0, 4, 0, 4, 8, 0, 4, 8, 0, 4, 8, 0};
  const int dy[16] = {0, 0, 0, 0, 1, 1, 2, 2, 2, 4, 4, 4, 8, 8, 8, 16};
  std::vector<int> flagOfUnit(units, 0);
  for (int f = 1; f <= 15; ++f) flagOfUnit[3 + f] = f;

  MagParts m;
  m.x1 = units * 4 - 1;
  m.y1 = rows - 1;
  BitWriter a;
  for (int r = 0; r < rows; ++r) {
    for (int i = 0; i < flagBytes; ++i) a.put(r == rows - 1);
    for (int u = 0; u < units; ++u) {
      if (r < rows - 1 || flagOfUnit[u] == 0) {
        m.pixels += static_cast<char>(r);
        m.pixels += static_cast<char>(u);
      }
    }
  }
  for (int i = 0; i < flagBytes; ++i) {
    m.flagB += static_cast<char>(flagOfUnit[2 * i] << 4 | flagOfUnit[2 * i + 1]);
  }
  m.flagA = a.bytes();
  CollectSink sink = decode(buildMag(m));
  ASSERT_EQ(sink.rows.size(), static_cast<size_t>(rows));
  const std::vector<uint8_t>& last = sink.rows[rows - 1];
  for (int u = 0; u < units; ++u) {
    const int f = flagOfUnit[u];
    const int sourceRow = rows - 1 - dy[f];
    const int sourceUnit = u - dxPixels[f] / 4;
    const std::vector<uint8_t> expected = {
        static_cast<uint8_t>(sourceRow >> 4), static_cast<uint8_t>(sourceRow & 15),
        static_cast<uint8_t>(sourceUnit >> 4), static_cast<uint8_t>(sourceUnit & 15)};
    EXPECT_EQ(std::vector<uint8_t>(last.begin() + 4 * u, last.begin() + 4 * u + 4), expected)
        << "flag " << f;
  }
}

TEST(ReadMag, CopiesIn256ColoursMoveTwoPixelUnits) {
  // 8 pixels = 4 units = 2 flag bytes a row. Row 0: new, copy 1 left (flag
  // 1), new, copy 2 left (flag 2). Row 1: flag 4 (same unit, row above) on
  // units 0, 1 and flag 5 (one unit left, row above) on units 2, 3.
  MagParts m;
  m.screenMode = 0x80;
  m.x1 = 7;
  m.y1 = 1;
  BitWriter a;
  for (bool bit : {true, true, true, true}) a.put(bit);
  m.flagA = a.bytes();
  m.flagB = std::string("\x01\x02", 2) + std::string("\x45\x57", 2);  // row 1: XOR onto row 0
  m.pixels = std::string("\x0A\x0B\x0C\x0D", 4);
  CollectSink sink = decode(buildMag(m));
  EXPECT_EQ(sink.rows,
            rowsOf({{10, 11, 10, 11, 12, 13, 10, 11}, {10, 11, 10, 11, 10, 11, 12, 13}}));
}

TEST(ReadMag, HeaderAndStreamsAreFoundWhereverTheyLie) {
  const std::vector<uint8_t> exampleRow0 = {1, 1, 1, 1, 2, 2, 2, 2};
  struct Case {
    const char* what;
    std::string order, comment, beforeHeader;
  };
  const Case cases[] = {
      {"streams in the usual order", "ABP", "", ""},
      {"pixel stream first", "PBA", "", ""},
      {"flag B last", "APB", "", ""},
      {"long comment with Shift-JIS text", "ABP",
       std::string(700, 'x') + "\x83\x65\x83\x58\x83\x67", ""},
      {"bytes between 0x1A and the header marker", "ABP", "", "\x01\x02\x03"},
      // The 0x1A is looked for in the first MiB after the signature; the
      // machine and user names take 22 bytes of it.
      {"comment ending at the last byte looked through", "ABP", std::string((1 << 20) - 23, 'x'),
       ""},
  };
  for (const Case& c : cases) {
    MagParts m = exampleParts();
    m.order = c.order;
    m.comment = c.comment;
    m.beforeHeader = c.beforeHeader;
    CollectSink sink = decode(buildMag(m));
    ASSERT_EQ(sink.rows.size(), 3u) << c.what;
    EXPECT_EQ(sink.rows[0], exampleRow0) << c.what;
    EXPECT_EQ(sink.rows[2], (std::vector<uint8_t>{3, 3, 3, 3, 1, 1, 1, 1})) << c.what;
  }
}

TEST(ReadMag, FlagsKeepTheirValueOnRowsWithoutChanges) {
  // Row 1 sets both units to "copy from above"; rows 2 and 3 change nothing
  // (flag A bits 0) and so copy again.
  MagParts m = exampleParts();
  m.y1 = 3;
  m.flagA = std::string("\x40", 1);
  m.flagB = "\x44";
  m.pixels = "\x12\x34\x56\x78";
  CollectSink sink = decode(buildMag(m));
  const std::vector<uint8_t> row = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(sink.rows, rowsOf({row, row, row, row}));
}

// Damaged files: each must be refused with a reason that names the fault.
struct Damage {
  const char* what;
  std::string bytes;
  const char* reasonPart;
};

std::vector<Damage> damagedFiles() {
  const std::string good = buildMag(exampleParts());
  auto with = [](auto change) {
    MagParts m = exampleParts();
    change(m);
    return buildMag(m);
  };
  auto patched = [&good](size_t at, std::string bytes) {
    std::string s = good;
    s.replace(at, bytes.size(), bytes);
    return s;
  };
  const size_t h = 0x1F;  // the example's header start
  std::vector<Damage> d = {
      {"empty file", "", "not a MAG file"},
      {"shorter than a signature", "MAKI0", "not a MAG file"},
      {"GIF signature", "GIF89a" + good.substr(6), "not a MAG file"},
      {"older MAKI01 format", "MAKI01A " + good.substr(8), "MAKI01"},
      {"no 0x1A after the text", good.substr(0, 0x1E), "0x1A"},
      {"text part longer than a MiB",
       with([](MagParts& m) { m.comment = std::string((1 << 20) - 22, 'x'); }),
       "no 0x1A ends the comment within its first 1048576 bytes"},
      {"file ends at the 0x1A", good.substr(0, 0x1F), "header"},
      {"no header marker near the 0x1A",
       std::string("MAKI02  TEST\x1A") + std::string(300, '\x01') + good.substr(h), "marker"},
      {"file ends inside the header", good.substr(0, h + 20), "header"},
      {"file ends inside the 16-colour palette", good.substr(0, h + 32 + 47), "palette"},
      {"256-colour mode with a 16-colour palette", patched(h + 3, "\x80"), "palette"},
      {"right edge left of the left edge", patched(h + 4, le16(9) + le16(0) + le16(8)), "inverted"},
      {"bottom edge above the top edge", patched(h + 6, le16(3)), "inverted"},
      {"rectangle of 65536 x 65536 pixels",
       patched(h + 4, le16(0) + le16(0) + le16(0xFFFF) + le16(0xFFFF)), "larger"},
      {"width above 8192", patched(h + 8, le16(9000)), "larger"},
      {"height above 8192", patched(h + 10, le16(8192)), "larger"},
      {"flag A offset past the end", patched(h + 12, le32(5000)), "flag A offset"},
      {"flag A offset at the end", patched(h + 12, le32(121 - 0x1F)), "flag A offset"},
      {"flag A offset near 4 GiB", patched(h + 12, le32(0xFFFFFFFF)), "flag A offset"},
      {"flag B offset past the end", patched(h + 16, le32(0xFFFFFFF0)), "flag B offset"},
      {"pixel offset past the end", patched(h + 24, le32(121 - 0x1F)), "pixel offset"},
      {"file ends inside the pixel data", good.substr(0, 120), "pixel data"},
      {"flag B data runs out", with([](MagParts& m) {
         m.order = "APB";
         m.flagB = "\x41";
       }),
       "flag B data"},
      {"flag A data runs out", with([](MagParts& m) {
         m.order = "BPA";
         m.y1 = 8;  // 9 rows need 9 bits, one byte holds 8
         m.flagA = std::string(1, '\0');
         m.pixels.assign(36, '\0');
       }),
       "flag A data"},
      {"row 0 copies from the row above", with([](MagParts& m) { m.flagA = "\x80"; }),
       "outside the picture"},
      {"unit 0 copies from its left", with([](MagParts& m) {
         m.flagA = "\x80";
         m.flagB = "\x10";
       }),
       "outside the picture"},
      {"copy 4 units left from unit 1", with([](MagParts& m) {
         m.flagA = "\x80";
         m.flagB = "\x03";
       }),
       "outside the picture"},
      {"row 2 copies from 4 rows up", with([](MagParts& m) {
         m.flagA = "\x60";
         m.flagB = "\x41\x48";  // row 2 flags 0x09: unit 1 copies (0, 4)
       }),
       "outside the picture"},
      {"MSX picture in a YJK layout", with([](MagParts& m) {
         m.model = 0x03;
         m.modelFlags = 0x24;
       }),
       "MSX"},
  };
  return d;
}

TEST(ReadMag, DamagedFilesAreRefusedWithAReason) {
  for (const Damage& d : damagedFiles()) {
    TempFolder folder;
    folder.write("picture.mag", d.bytes);
    CollectSink sink;
    try {
      readMag(folder.file("picture.mag").c_str(), sink);
      ADD_FAILURE() << d.what << ": accepted";
    } catch (const ConvertError& e) {
      EXPECT_NE(std::string(e.what()).find(d.reasonPart), std::string::npos)
          << d.what << ": \"" << e.what() << "\"";
    }
    EXPECT_EQ(sink.ends, 0) << d.what;
  }
}

}  // namespace
}  // namespace kantero::convert
