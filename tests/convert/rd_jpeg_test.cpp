// SPDX-License-Identifier: Apache-2.0
// The JPEG reader: the EXIF orientation parser on hand-made APP1 segments,
// and the reader on JPEG files written here with libjpeg (colour layouts,
// orientation, damaged and cut files, size limits).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// After <cstdio>: jpeglib.h uses FILE undeclared.
#include <jpeglib.h>

#include "convert/exif.h"
#include "convert/handmade_files.h"
#include "convert/jpeg_encoder.h"
#include "convert/raster.h"
#include "convert/sinks_for_tests.h"
#include "gtest/gtest.h"
#include "support/temp_folder.h"

namespace kantero::convert {
namespace {

using testing::CollectSink;
using testing::TempFolder;

// ---------------------------------------------------------------------------
// EXIF segments

struct IfdEntry {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  uint32_t value;  // a SHORT sits in the first two bytes of the field, a BYTE in the first
};

constexpr uint16_t kByte = 1;
constexpr uint16_t kShort = 3;
constexpr uint16_t kLong = 4;
constexpr uint16_t kRational = 5;
constexpr uint16_t kSignedByte = 6;
constexpr uint16_t kUndefined = 7;
constexpr uint16_t kSignedShort = 8;
constexpr uint16_t kSignedLong = 9;

class ExifBuilder {
 public:
  explicit ExifBuilder(bool bigEndian) : bigEndian_(bigEndian) {}

  // "Exif\0\0", the TIFF header pointing at offset, then at place (offset
  // unless given) one directory with the entries (count as given, or
  // entries.size()).
  std::string build(const std::vector<IfdEntry>& entries, uint32_t offset = 8,
                    int declaredCount = -1, uint32_t place = 0) const {
    std::string tiff = bigEndian_ ? "MM" : "II";
    tiff += u16(42) + u32(offset);
    tiff.resize(std::max<size_t>(tiff.size(), place != 0 ? place : offset), '\0');
    tiff += u16(declaredCount >= 0 ? uint16_t(declaredCount) : uint16_t(entries.size()));
    for (const IfdEntry& e : entries) {
      tiff += u16(e.tag) + u16(e.type) + u32(e.count);
      if (e.type == kShort || e.type == kSignedShort) {
        tiff += u16(uint16_t(e.value)) + u16(0);
      } else if (e.type == kByte || e.type == kSignedByte || e.type == kUndefined) {
        tiff += std::string{char(e.value & 0xFF), 0, 0, 0};
      } else {
        tiff += u32(e.value);
      }
    }
    tiff += u32(0);  // no next directory
    return std::string("Exif\0\0", 6) + tiff;
  }

  std::string u16(uint16_t v) const {
    const char hi = char(v >> 8), lo = char(v & 0xFF);
    return bigEndian_ ? std::string{hi, lo} : std::string{lo, hi};
  }
  std::string u32(uint32_t v) const {
    return bigEndian_ ? u16(uint16_t(v >> 16)) + u16(uint16_t(v))
                      : u16(uint16_t(v)) + u16(uint16_t(v >> 16));
  }

 private:
  bool bigEndian_;
};

// A few ordinary IFD0 tags around the orientation, in ascending order.
std::vector<IfdEntry> cameraEntries(uint16_t orientation) {
  return {{0x010F, 2, 4, 0x00616243},  // Make "Cba"
          {0x0112, kShort, 1, orientation},
          {0x011A, 5, 1, 0x1000},  // XResolution, offset (not followed)
          {0x0128, kShort, 1, 2}};
}

ExifOrientation parse(const std::string& bytes) {
  // An exactly sized heap copy, so that a sanitizer build sees any overread.
  std::vector<uint8_t> copy(bytes.begin(), bytes.end());
  return parseExifOrientation(copy.empty() ? nullptr : copy.data(), copy.size());
}

struct ExifCase {
  const char* name;
  std::string segment;
  bool isExif;
  int orientation;
  bool damaged;
};

TEST(ExifOrientationTest, ReadsOrRefusesEachSegment) {
  const ExifBuilder le(false);
  const ExifBuilder be(true);
  std::string badOrder = le.build(cameraEntries(6));
  badOrder[6] = 'X';
  badOrder[7] = 'X';
  std::string badMagic = be.build(cameraEntries(6));
  badMagic[9] = 43;
  const std::string full = le.build(cameraEntries(3));
  const ExifCase cases[] = {
      {"little endian", le.build(cameraEntries(6)), true, 6, false},
      {"big endian", be.build(cameraEntries(8)), true, 8, false},
      {"each value 1..8 (5)", be.build(cameraEntries(5)), true, 5, false},
      {"directory further on", le.build(cameraEntries(7), 40), true, 7, false},
      {"orientation only entry", be.build({{0x0112, kShort, 1, 2}}), true, 2, false},
      {"no orientation tag", le.build({{0x010F, 2, 4, 0}}), true, 1, false},
      {"empty directory", be.build({}), true, 1, false},
      {"XMP, not EXIF", std::string("http://ns.adobe.com/xap/1.0/\0<x/>", 34), false, 1, false},
      {"shorter than the signature", std::string("Exif\0", 5), false, 1, false},
      {"empty", std::string(), false, 1, false},
      {"header cut short", full.substr(0, 6 + 7), true, 1, true},
      {"unknown byte order", badOrder, true, 1, true},
      {"not a TIFF header", badMagic, true, 1, true},
      {"directory offset past the end", le.build(cameraEntries(6), 0xFFFFFFF0u, -1, 8), true, 1,
       true},
      {"directory offset on the last byte", be.build({}).substr(0, 6 + 8) + "\x01", true, 1, true},
      {"count runs past the end", le.build({{0x010F, 2, 4, 0}}, 8, 40), true, 1, true},
      {"value 0", le.build(cameraEntries(0)), true, 1, true},
      {"value 9", be.build(cameraEntries(9)), true, 1, true},
      {"value 0x0100 read in the wrong order would be 1", le.build(cameraEntries(0x0100)), true, 1,
       true},
      // Any integer type holding 1..8 counts, as readers in common use have it.
      {"LONG", le.build({{0x0112, kLong, 1, 6}}), true, 6, false},
      {"LONG big endian", be.build({{0x0112, kLong, 1, 8}}), true, 8, false},
      {"SLONG", be.build({{0x0112, kSignedLong, 1, 6}}), true, 6, false},
      {"SSHORT", le.build({{0x0112, kSignedShort, 1, 3}}), true, 3, false},
      {"BYTE", be.build({{0x0112, kByte, 1, 7}}), true, 7, false},
      {"SBYTE", le.build({{0x0112, kSignedByte, 1, 2}}), true, 2, false},
      {"SLONG -6", le.build({{0x0112, kSignedLong, 1, uint32_t(-6)}}), true, 1, true},
      {"SSHORT -1", be.build({{0x0112, kSignedShort, 1, 0xFFFF}}), true, 1, true},
      {"LONG 0x10006", le.build({{0x0112, kLong, 1, 0x10006}}), true, 1, true},
      {"RATIONAL", le.build({{0x0112, kRational, 1, 0x20}}), true, 1, true},
      {"UNDEFINED", be.build({{0x0112, kUndefined, 1, 6}}), true, 1, true},
      {"count 0", be.build({{0x0112, kShort, 0, 6}}), true, 1, true},
      // Two LONGs do not fit the field: they lie at the offset it holds,
      // here just behind the directory (8 + 2 + 12 + 4).
      {"two LONGs at an offset", le.build({{0x0112, kLong, 2, 26}}) + le.u32(5) + le.u32(1), true,
       5, false},
      {"two LONGs past the end", le.build({{0x0112, kLong, 2, 26}}) + le.u32(5).substr(0, 3), true,
       1, true},
  };
  for (const ExifCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ExifOrientation got = parse(c.segment);
    EXPECT_EQ(got.isExif, c.isExif);
    EXPECT_EQ(got.orientation, c.orientation);
    EXPECT_EQ(got.problem != nullptr, c.damaged) << (got.problem ? got.problem : "");
  }
}

// Entries before the damage are still read: an orientation tag that fits is
// found even when the count claims more entries than the segment holds.
TEST(ExifOrientationTest, EveryCutOfASegmentIsSafe) {
  for (bool bigEndian : {false, true}) {
    const std::string whole = ExifBuilder(bigEndian).build(cameraEntries(6));
    const size_t orientationEnd = 6 + 8 + 2 + 2 * 12;
    for (size_t n = 0; n <= whole.size(); ++n) {
      SCOPED_TRACE(n);
      const ExifOrientation got = parse(whole.substr(0, n));
      EXPECT_EQ(got.orientation, n >= orientationEnd ? 6 : 1);
      if (n >= 6) {
        EXPECT_TRUE(got.isExif);
        EXPECT_EQ(got.problem == nullptr, n >= orientationEnd);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// JPEG files

struct JpegRecipe : testing::JpegEncoding {
  int flatFromRow = -1;  // rows from here on are one flat grey; -1: none
  int flatValue = 128;
};

// A smooth pattern that survives compression well.
uint8_t sample(int x, int y, int c) { return uint8_t((x * 7 + y * 5 + c * 60) % 256); }

std::string encodeJpeg(const JpegRecipe& recipe) {
  return testing::encodeJpeg(recipe, [&recipe](int x, int y, int c) {
    const bool flat = recipe.flatFromRow >= 0 && y >= recipe.flatFromRow;
    return flat ? uint8_t(recipe.flatValue) : sample(x, y, c);
  });
}

// The decoded samples as libjpeg gives them in its default output space
// (grey, RGB or CMYK as stored), row after row.
std::vector<uint8_t> decodeWithLibjpeg(const std::string& bytes) {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(&cinfo, TRUE);
  if (cinfo.jpeg_color_space == JCS_YCCK) cinfo.out_color_space = JCS_CMYK;
  jpeg_start_decompress(&cinfo);
  const size_t stride = size_t(cinfo.output_width) * size_t(cinfo.output_components);
  std::vector<uint8_t> samples(stride * cinfo.output_height);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW rows[1] = {samples.data() + stride * cinfo.output_scanline};
    jpeg_read_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return samples;
}

std::vector<uint8_t> flatten(const testing::Raster& raster) {
  std::vector<uint8_t> all;
  for (const auto& row : raster.rows) all.insert(all.end(), row.begin(), row.end());
  return all;
}

// Reads bytes through readJpeg; the sink must see one whole picture.
struct ReadResult {
  testing::Raster raster;
  std::string warnings;
};

ReadResult readBytes(const std::string& bytes) {
  TempFolder folder;
  folder.write("picture.jpg", bytes);
  CollectSink sink;
  ::testing::internal::CaptureStderr();
  try {
    readJpeg(folder.file("picture.jpg").c_str(), sink);
  } catch (...) {
    ::testing::internal::GetCapturedStderr();
    throw;
  }
  ReadResult result{sink.raster, ::testing::internal::GetCapturedStderr()};
  EXPECT_EQ(sink.begins, 1);
  EXPECT_EQ(sink.ends, 1);
  EXPECT_EQ(int(result.raster.rows.size()), result.raster.info.height);
  return result;
}

// The message of the ConvertError that reading bytes must end in.
std::string refusal(const std::string& bytes) {
  return testing::refusalReason([&] { readBytes(bytes); });
}

TEST(JpegReaderTest, HandsOnGreyRgbAndConvertedCmyk) {
  struct Case {
    const char* name;
    JpegRecipe recipe;
    PixelFormat format;
  };
  JpegRecipe grey;
  grey.input = JCS_GRAYSCALE;
  JpegRecipe rgb;
  JpegRecipe rgbStored = rgb;
  rgbStored.stored = JCS_RGB;  // no colour transform, Adobe marker
  JpegRecipe progressive = rgb;
  progressive.progressive = true;
  progressive.width = 70;
  progressive.height = 45;
  JpegRecipe cmyk;
  cmyk.input = JCS_CMYK;
  JpegRecipe ycck = cmyk;
  ycck.stored = JCS_YCCK;
  JpegRecipe restarts = rgb;
  restarts.restartRows = 1;
  JpegRecipe arithmetic = rgb;
  arithmetic.arithmetic = true;
  const Case cases[] = {
      {"grey", grey, PixelFormat::kGrey},
      {"YCbCr", rgb, PixelFormat::kRgb},
      {"RGB stored as RGB", rgbStored, PixelFormat::kRgb},
      {"progressive", progressive, PixelFormat::kRgb},
      {"restart markers", restarts, PixelFormat::kRgb},
      {"arithmetic-coded", arithmetic, PixelFormat::kRgb},
      {"CMYK", cmyk, PixelFormat::kRgb},
      {"YCCK", ycck, PixelFormat::kRgb},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = encodeJpeg(c.recipe);
    const ReadResult got = readBytes(bytes);
    EXPECT_EQ(got.raster.info.width, c.recipe.width);
    EXPECT_EQ(got.raster.info.height, c.recipe.height);
    EXPECT_EQ(got.raster.info.format, c.format);
    EXPECT_EQ(got.raster.info.orientation, 1);
    EXPECT_EQ(got.warnings, "");
    std::vector<uint8_t> expected = decodeWithLibjpeg(bytes);
    if (c.recipe.input == JCS_CMYK) {
      // Adobe's inverted CMYK as stored: R = round(C*K/255), and so on.
      std::vector<uint8_t> rgbExpected;
      for (size_t i = 0; i < expected.size(); i += 4) {
        const int k = expected[i + 3];
        for (int j = 0; j < 3; ++j) {
          const int value = expected[i + size_t(j)];
          rgbExpected.push_back(uint8_t(int(value * k / 255.0 + 0.5)));
        }
      }
      expected = rgbExpected;
    }
    EXPECT_EQ(flatten(got.raster), expected);
  }
}

TEST(JpegReaderTest, ReportsTheExifOrientationWithoutApplyingIt) {
  const ExifBuilder le(false);
  const ExifBuilder be(true);
  const std::string xmp("http://ns.adobe.com/xap/1.0/\0<x/>", 34);
  const std::string damaged = le.build(cameraEntries(6), 0x7FFF0000u, -1, 8);
  struct Case {
    const char* name;
    std::vector<std::string> app1;
    int orientation;
    const char* warning;  // nullptr: none
  };
  const Case cases[] = {
      {"none", {}, 1, nullptr},
      {"little endian 6", {le.build(cameraEntries(6))}, 6, nullptr},
      {"big endian 8", {be.build(cameraEntries(8))}, 8, nullptr},
      {"stored as SLONG", {le.build({{0x010F, 2, 4, 0}, {0x0112, kSignedLong, 1, 6}})}, 6, nullptr},
      {"stored as LONG", {be.build({{0x0112, kLong, 1, 8}})}, 8, nullptr},
      {"XMP before EXIF", {xmp, be.build(cameraEntries(3))}, 3, nullptr},
      {"only the first EXIF counts",
       {le.build(cameraEntries(5)), le.build(cameraEntries(7))},
       5,
       nullptr},
      {"damaged offset", {damaged}, 1, "orientation ignored"},
      {"value out of range", {le.build(cameraEntries(12))}, 1, "orientation ignored"},
  };
  JpegRecipe plain;
  const std::vector<uint8_t> pixels = decodeWithLibjpeg(encodeJpeg(plain));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JpegRecipe recipe = plain;
    recipe.app1 = c.app1;
    const ReadResult got = readBytes(encodeJpeg(recipe));
    EXPECT_EQ(got.raster.info.orientation, c.orientation);
    EXPECT_EQ(got.raster.info.width, plain.width);
    EXPECT_EQ(flatten(got.raster), pixels);  // rows as stored
    if (c.warning == nullptr) {
      EXPECT_EQ(got.warnings, "");
    } else {
      EXPECT_NE(got.warnings.find(c.warning), std::string::npos) << got.warnings;
    }
  }
}

// The byte offset of the first marker of this type (0xFF, code).
size_t findMarker(const std::string& bytes, uint8_t code) {
  for (size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (uint8_t(bytes[i]) == 0xFF && uint8_t(bytes[i + 1]) == code) return i;
  }
  ADD_FAILURE() << "no marker " << int(code);
  return 0;
}

// Where the entropy-coded data of the scan-th scan (counting from 1) lies:
// from the end of its header to the next marker (0xFF 0x00 is a data byte,
// 0xFF 0xD0..0xD7 a restart marker inside the data).
std::pair<size_t, size_t> scanData(const std::string& bytes, int scan) {
  int seen = 0;
  for (size_t i = 2; i + 3 < bytes.size();) {
    if (uint8_t(bytes[i]) != 0xFF) {
      ++i;
      continue;
    }
    const uint8_t code = uint8_t(bytes[i + 1]);
    const size_t length = size_t(uint8_t(bytes[i + 2])) << 8 | uint8_t(bytes[i + 3]);
    if (code != 0xDA) {
      i += 2 + length;
      continue;
    }
    const size_t start = i + 2 + length;
    size_t end = start;
    while (end + 1 < bytes.size() &&
           !(uint8_t(bytes[end]) == 0xFF && uint8_t(bytes[end + 1]) != 0 &&
             (uint8_t(bytes[end + 1]) < 0xD0 || uint8_t(bytes[end + 1]) > 0xD7))) {
      ++end;
    }
    if (++seen == scan) return {start, end};
    i = end;
  }
  ADD_FAILURE() << "no scan " << scan;
  return {0, 0};
}

// The file with the data of one scan replaced.
std::string withScanData(const std::string& bytes, int scan, const std::string& data) {
  const auto [start, end] = scanData(bytes, scan);
  return bytes.substr(0, start) + data + bytes.substr(end);
}

// The file up to the middle of one scan's data, and then the given bytes.
std::string cutInScan(const std::string& bytes, int scan, const std::string& then) {
  const auto [start, end] = scanData(bytes, scan);
  return bytes.substr(0, start + (end - start) / 2) + then;
}

TEST(JpegReaderTest, RefusesFilesThatLosePictureData) {
  JpegRecipe big;
  big.width = 160;
  big.height = 120;
  const std::string baseline = encodeJpeg(big);
  JpegRecipe progressiveRecipe = big;
  progressiveRecipe.progressive = true;
  const std::string progressive = encodeJpeg(progressiveRecipe);
  JpegRecipe arithmeticRecipe = big;
  arithmeticRecipe.arithmetic = true;
  const std::string arithmetic = encodeJpeg(arithmeticRecipe);
  JpegRecipe progressiveArithmeticRecipe = progressiveRecipe;
  progressiveArithmeticRecipe.arithmetic = true;
  const std::string progressiveArithmetic = encodeJpeg(progressiveArithmeticRecipe);
  const size_t arithmeticScan = findMarker(arithmetic, 0xDA);
  const size_t scan = findMarker(baseline, 0xDA);
  const size_t secondScan = findMarker(progressive.substr(findMarker(progressive, 0xDA) + 2), 0xDA);
  // A restart marker where the picture has none: the data segment stops short.
  std::string strayMarker = baseline;
  strayMarker.insert(scan + (baseline.size() - scan) / 2, "\xFF\xD3", 2);
  std::string hugeHeader = baseline;
  const size_t frame = findMarker(baseline, 0xC0);
  hugeHeader.replace(frame + 5, 4, "\xFD\xE8\xFD\xE8", 4);  // 65000 x 65000
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"empty file", "", "Empty input file"},
      {"not a JPEG", "\x89PNG\r\n\x1a\n plus some more bytes", "Not a JPEG file"},
      {"cut inside the headers", baseline.substr(0, scan - 20),
       "file ends before the picture data"},
      {"cut inside the scan", baseline.substr(0, scan + (baseline.size() - scan) / 2),
       "file ends inside the picture data"},
      // The arithmetic decoder pads silently: only the early end tells.
      {"arithmetic-coded, cut inside the scan",
       arithmetic.substr(0, arithmeticScan + (arithmetic.size() - arithmeticScan) / 2),
       "file ends inside the picture data"},
      {"progressive cut after its first scan",
       progressive.substr(0, findMarker(progressive, 0xDA) + 2 + secondScan),
       "file ends inside the picture data"},
      {"stray marker in the data", strayMarker, "Corrupt JPEG data"},
      {"header larger than 400 million pixels", hugeHeader, "400 million"},
      // A scan without data loses its part of the picture, whatever the
      // coding (the arithmetic decoder would read zeros without a word).
      {"Huffman-coded, scan without data", withScanData(baseline, 1, ""), "holds no data"},
      {"arithmetic-coded, scan without data", withScanData(arithmetic, 1, ""), "holds no data"},
      {"progressive arithmetic, third scan without data",
       withScanData(progressiveArithmetic, 3, ""), "scan 3 of the JPEG holds no data"},
      // A cut scan followed by a marker: the Huffman decoder runs dry; the
      // arithmetic one reads zeros, which here decode to nonsense, and
      // where they would not, what the marker is tells (below).
      {"Huffman-coded, cut inside the scan, end marker after", cutInScan(baseline, 1, "\xFF\xD9"),
       "Corrupt JPEG data"},
      {"arithmetic-coded, cut inside the scan, a comment after",
       cutInScan(arithmetic, 1, testing::jpegSegment(0xFE, "cut here") + "\xFF\xD9"), ""},
      {"arithmetic-coded, cut inside the scan, a restart marker after",
       cutInScan(arithmetic, 1, "\xFF\xD0\xFF\xD9"), ""},
      // A progressive picture that ends early with an end marker lacks its
      // last scans: coefficients of the picture never arrived.
      {"progressive arithmetic, cut in the fourth scan, end marker after",
       cutInScan(progressiveArithmetic, 4, "\xFF\xD9"), "before the picture is complete"},
      {"progressive Huffman, end marker after the fifth scan",
       progressive.substr(0, scanData(progressive, 5).second) + "\xFF\xD9",
       "before the picture is complete"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string reason = refusal(c.bytes);
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
  }
}

// Arithmetic-coded data may end before its last decision: the decoder
// reads zeros in place of the zero bytes the encoder dropped, so a picture
// whose lower half is flat meets its end marker early and is still whole.
// A single scan must then run into the end of the picture; any other
// marker there means that the data behind it is missing.
TEST(JpegReaderTest, ArithmeticDataEndsAtTheEndOfThePicture) {
  for (bool progressive : {false, true}) {
    SCOPED_TRACE(progressive ? "progressive" : "sequential");
    JpegRecipe recipe;
    recipe.width = 96;
    recipe.height = 96;
    recipe.arithmetic = true;
    recipe.progressive = progressive;
    recipe.flatFromRow = 24;
    const std::string whole = encodeJpeg(recipe);
    const ReadResult got = readBytes(whole);
    EXPECT_EQ(flatten(got.raster), decodeWithLibjpeg(whole));
    EXPECT_EQ(got.warnings, "");
    if (progressive) continue;
    // A comment between the data and the end marker: the decoder meets it
    // in the flat part, where it cannot tell missing data from dropped
    // zeros.
    const std::string end = "\xFF\xD9";
    const std::string commented =
        whole.substr(0, whole.size() - end.size()) + testing::jpegSegment(0xFE, "a comment") + end;
    EXPECT_NE(refusal(commented).find("runs into a marker (0xFFFE)"), std::string::npos);
  }
}

// Sound files whose scans hold little or nothing: libjpeg codes a flat
// block to no data at all, so a flat picture of one block has empty scans,
// and one with a restart marker after every block empty restart intervals.
// They convert.
TEST(JpegReaderTest, ConvertsFlatPicturesWhoseScansOrIntervalsAreEmpty) {
  struct Case {
    const char* name;
    int height;
    bool progressive;
    int restartRows;
  };
  const Case cases[] = {
      {"one block", 8, false, 0},
      {"one block, progressive", 8, true, 0},
      {"a column of blocks, a restart after each", 64, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JpegRecipe recipe;
    recipe.width = 8;
    recipe.height = c.height;
    recipe.input = JCS_GRAYSCALE;
    recipe.arithmetic = true;
    recipe.progressive = c.progressive;
    recipe.restartRows = c.restartRows;
    recipe.flatFromRow = 0;
    const std::string bytes = encodeJpeg(recipe);
    // The first scan has no data, or its first interval none: a restart
    // marker stands right at its start.
    const auto [start, end] = scanData(bytes, 1);
    ASSERT_TRUE(start == end ||
                (uint8_t(bytes[start]) == 0xFF && (uint8_t(bytes[start + 1]) & 0xF8) == 0xD0))
        << "the first scan begins with data";
    const ReadResult got = readBytes(bytes);
    EXPECT_EQ(flatten(got.raster), decodeWithLibjpeg(bytes));
  }
}

TEST(JpegReaderTest, ConvertsWithAWarningWhatLosesNoPictureData) {
  JpegRecipe recipe;
  recipe.width = 160;
  recipe.height = 120;
  const std::string whole = encodeJpeg(recipe);
  const std::vector<uint8_t> pixels = decodeWithLibjpeg(whole);
  const size_t end = findMarker(whole, 0xD9);
  // Between two header segments: skipped while looking for the next marker.
  std::string surplus = whole;
  surplus.insert(findMarker(whole, 0xDA), "\x12\x34\x56", 3);
  struct Case {
    const char* name;
    std::string bytes;
    const char* warning;
  };
  const Case cases[] = {
      {"end marker missing", whole.substr(0, end), "end marker"},
      {"bytes after the end marker", whole + "trailing junk", ""},
      {"surplus bytes between segments", surplus, "extraneous bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadResult got = readBytes(c.bytes);
    EXPECT_EQ(flatten(got.raster), pixels);
    if (*c.warning == '\0') {
      EXPECT_EQ(got.warnings, "");
    } else {
      EXPECT_NE(got.warnings.find(c.warning), std::string::npos) << got.warnings;
    }
  }
}

// Counts what a reader hands on and keeps nothing, for pictures too large
// to keep in a test.
class CountingSink : public RasterSink {
 public:
  void begin(const RasterInfo& given) override { info = given; }
  void row(const uint8_t*) override { ++rows; }
  void end() override { ++ends; }

  RasterInfo info;
  int64_t rows = 0;
  int ends = 0;
};

// A progressive picture of 12000 x 12000 grey pixels keeps 288 MB of
// coefficients: more than a small file may take, but a file of 8 MB may
// take 48 times itself.
TEST(JpegReaderTest, TheMemoryAFileMayTakeGrowsWithTheFile) {
  const std::string picture = testing::manyScanJpeg(12000, 12000, 2, std::string(1, '\0'));
  struct Case {
    const char* name;
    size_t padding;  // bytes behind the end marker
    bool converts;
  };
  const Case cases[] = {
      {"a file of a few hundred bytes", 0, false},
      {"the same picture in a file of 8 MB", 8u << 20, true},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder.write("large.jpg", picture + std::string(c.padding, '\0'));
    CountingSink sink;
    ::testing::internal::CaptureStderr();
    try {
      readJpeg(folder.file("large.jpg").c_str(), sink);
      ::testing::internal::GetCapturedStderr();
      EXPECT_TRUE(c.converts) << "converted";
      EXPECT_EQ(sink.rows, 12000);
      EXPECT_EQ(sink.ends, 1);
    } catch (const ConvertError& error) {
      ::testing::internal::GetCapturedStderr();
      EXPECT_FALSE(c.converts) << error.what();
      EXPECT_NE(std::string(error.what()).find("more than 256 MB"), std::string::npos)
          << error.what();
      EXPECT_EQ(sink.rows, 0);
    }
  }
}
}  // namespace
}  // namespace kantero::convert
