// SPDX-License-Identifier: Apache-2.0
// What every converter reader promises (raster.h), checked over all of them:
// a missing file and a folder are refused before anything reaches the sink;
// whatever the sink throws passes through at once; a refusal closes what the
// reader opened; and a sample picture made by other software, cut short or
// damaged, is either refused or decoded whole: a cut file that decodes gives
// exactly the picture of the whole file, since a cut can only lose bytes.
//
// The readers come from the table below, one entry per reader of
// src/convert/converters.list (support/converter_list.h, made by CMake); a
// converter of the list without an entry fails every test of the suite, so
// a new reader cannot be left out.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "convert/raster.h"
#include "convert/sinks_for_tests.h"
#include "gtest/gtest.h"
#include "support/converter_list.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace kantero::testing {

// Names the converter in test messages.
void PrintTo(const ConverterName& converter, std::ostream* os) { *os << converter.program; }

namespace {

using convert::ConvertError;

// A file that claims a picture larger than any reader takes: the first
// sample with its size fields set to 30000 x 20000 pixels (600 million).
constexpr int kHugeWidth = 30000;
constexpr int kHugeHeight = 20000;

uint8_t byteAt(const std::string& bytes, size_t at) { return static_cast<uint8_t>(bytes.at(at)); }
void putLittle(std::string& bytes, size_t at, int count, uint32_t value) {
  for (int i = 0; i < count; ++i) bytes.at(at + i) = static_cast<char>(value >> (8 * i));
}
void putBig(std::string& bytes, size_t at, int count, uint32_t value) {
  for (int i = 0; i < count; ++i)
    bytes.at(at + i) = static_cast<char>(value >> (8 * (count - 1 - i)));
}

std::string hugeJpeg(std::string bytes) {
  // Segments from the start of image on: FF, code, big-endian length.
  for (size_t at = 2; at + 9 < bytes.size();) {
    const uint8_t code = byteAt(bytes, at + 1);
    const bool frame = code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
    if (frame) {
      putBig(bytes, at + 5, 2, kHugeHeight);
      putBig(bytes, at + 7, 2, kHugeWidth);
      return bytes;
    }
    at += 2 + (byteAt(bytes, at + 2) << 8 | byteAt(bytes, at + 3));
  }
  ADD_FAILURE() << "no frame header in the JPEG sample";
  return bytes;
}

std::string hugeTiff(std::string bytes) {
  const bool big = bytes[0] == 'M';
  auto get = [&](size_t at, int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
      value = big ? value << 8 | byteAt(bytes, at + i)
                  : value | static_cast<uint32_t>(byteAt(bytes, at + i)) << (8 * i);
    }
    return value;
  };
  const uint32_t directory = get(4, 4);
  for (uint32_t i = 0; i < get(directory, 2); ++i) {
    const size_t entry = directory + 2 + 12 * i;
    const uint32_t tag = get(entry, 2);
    if (tag != 256 && tag != 257) continue;            // ImageWidth, ImageLength
    const int count = get(entry + 2, 2) == 3 ? 2 : 4;  // SHORT or LONG
    const uint32_t value = tag == 256 ? kHugeWidth : kHugeHeight;
    big ? putBig(bytes, entry + 8, count, value) : putLittle(bytes, entry + 8, count, value);
  }
  return bytes;
}

std::string hugeBmp(std::string bytes) {
  putLittle(bytes, 18, 4, kHugeWidth);  // a 40-byte or larger info header
  putLittle(bytes, 22, 4, kHugeHeight);
  return bytes;
}

std::string hugeGif(std::string bytes) {
  putLittle(bytes, 6, 2, kHugeWidth);  // the screen; the image stays
  putLittle(bytes, 8, 2, kHugeHeight);
  return bytes;
}

std::string hugeMag(std::string bytes) {
  const size_t header = bytes.find('\0', bytes.find('\x1A', 8));
  putLittle(bytes, header + 4, 4, 0);  // x0, y0
  putLittle(bytes, header + 8, 2, kHugeWidth - 1);
  putLittle(bytes, header + 10, 2, kHugeHeight - 1);
  return bytes;
}

std::string hugePi(std::string bytes) {
  const size_t header = bytes.find('\0', bytes.find('\x1A', 2)) + 1;
  const size_t sizes = header + 10 + (byteAt(bytes, header + 8) << 8 | byteAt(bytes, header + 9));
  putBig(bytes, sizes, 2, kHugeWidth);
  putBig(bytes, sizes + 2, 2, kHugeHeight);
  return bytes;
}

// The chunk's CRC over its type and data, as PNG computes it.
uint32_t pngCrc(const std::string& bytes, size_t from, size_t length) {
  EXPECT_LE(from + length, bytes.size()) << "the chunk lies beyond the PNG sample";
  if (from + length > bytes.size()) return 0;
  return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + from), uInt(length)));
}

std::string hugePng(std::string bytes) {
  // The signature, then IHDR: length, type, width, height, ..., CRC.
  putBig(bytes, 16, 4, kHugeWidth);
  putBig(bytes, 20, 4, kHugeHeight);
  putBig(bytes, 29, 4, pngCrc(bytes, 12, 17));
  return bytes;
}

std::string hugeWebp(std::string bytes) {
  // The extended header (VP8X): the canvas less one, 24 bits each.
  EXPECT_EQ(bytes.substr(12, 4), "VP8X") << "the WebP sample has no extended header";
  putLittle(bytes, 24, 3, kHugeWidth - 1);
  putLittle(bytes, 27, 3, kHugeHeight - 1);
  return bytes;
}

std::string hugeHeif(std::string bytes) {
  // Every image's spatial extent (ispe): version and flags, width, height.
  for (size_t at = bytes.find("ispe"); at != std::string::npos; at = bytes.find("ispe", at + 4)) {
    putBig(bytes, at + 8, 4, kHugeWidth);
    putBig(bytes, at + 12, 4, kHugeHeight);
  }
  return bytes;
}

struct ReaderEntry {
  const char* name;  // the reader's name in converters.list
  convert::Reader read;
  // Sample pictures under tests/samples, each at least three rows high.
  std::vector<const char*> samples;
  // The first sample made to claim kHugeWidth x kHugeHeight pixels.
  std::string (*huge)(std::string sample);
};

const ReaderEntry kReaders[] = {
    {"png",
     convert::readPng,
     {"png/netpbm_palette_trns.png", "png/netpbm_rgb16_interlaced.png",
      "png/netpbm_grey_alpha8.png", "png/pngsuite/basn0g01.png"},
     hugePng},
    {"webp",
     convert::readWebp,
     {"webp/cwebp_lossy_alpha.webp", "webp/cwebp_lossless.webp", "webp/cwebp_lossy.webp"},
     hugeWebp},
    {"heif",
     convert::readHeif,
     {"heif/heif-enc_lossy.avif", "heif/heif-enc_lossless.heic"},
     hugeHeif},
    {"jpeg",
     convert::readJpeg,
     {"jpeg/libjpeg-turbo/testorig.jpg", "jpeg/libjpeg-turbo/testimgp.jpg",
      "jpeg/libjpeg-turbo/testimgari.jpg", "jpeg/libjpeg-turbo/testimggray.jpg"},
     hugeJpeg},
    {"tiff",
     convert::readTiff,
     {"tiff/libtiff/minisblack-1c-8b.tiff", "tiff/libtiff/rgb-3c-16b.tiff",
      "tiff/pillow/hopper_lzw.tif", "tiff/golang-x-image/video-001-tile-64x64.tiff",
      "tiff/libtiff/palette-1c-8b.tiff"},
     hugeTiff},
    {"bmp",
     convert::readBmp,
     {"bmp/bmpsuite/g/pal1.bmp", "bmp/bmpsuite/g/pal4rle.bmp", "bmp/bmpsuite/g/pal8rle.bmp",
      "bmp/bmpsuite/q/pal8rletrns.bmp", "bmp/bmpsuite/g/pal8os2.bmp",
      "bmp/bmpsuite/g/pal8topdown.bmp", "bmp/bmpsuite/g/rgb16-565.bmp", "bmp/bmpsuite/g/rgb24.bmp",
      "bmp/bmpsuite/g/rgb32bf.bmp", "bmp/bmpsuite/q/rgb32h52.bmp", "bmp/bmpsuite/q/rgba32abf.bmp"},
     hugeBmp},
    {"gif",
     convert::readGif,
     {"gif/giflib/treescap-interlaced.gif", "gif/giflib/x-trans.gif", "gif/giflib/fire.gif"},
     hugeGif},
    {"mag",
     convert::readMag,
     {"mag/pc98src_lsp_MOYO.MAG", "mag/pc98src_pctv_sasa4.mag",
      "mag/synth_own_256c_left6_325x40.mag", "mag/synth_xv_16c_640x200_200line.mag",
      "mag/synth_xv_16c_left3_98x61.mag"},
     hugeMag},
    {"pi",
     convert::readPi,
     {"pi/synth_xv_16c_101x37.pi", "pi/synth_xv_16c_101x37_nopalette.pi",
      "pi/synth_xv_16c_640x200_aspect2to1_ext.pi", "pi/synth_xv_256c_320x200.pi"},
     hugePi},
};

const ReaderEntry* entryFor(const std::string& name) {
  for (const ReaderEntry& entry : kReaders) {
    if (name == entry.name) return &entry;
  }
  return nullptr;
}

// Readers whose refusal of a folder comes from their library: their
// converter programs refuse anything but a regular file before the reader
// runs (converter_main.h), so the reader is held only to refusing it.
bool folderReasonIsTheLibrarys(const std::string& name) { return name == "jpeg" || name == "tiff"; }

// How one read ended, and what the sink saw.
struct Outcome {
  bool refused = false;
  std::string reason;  // the ConvertError's, when refused
  std::string other;   // the what() of any other exception
  int begins = 0;
  int ends = 0;
  int64_t rows = 0;
  convert::RasterInfo info;
  std::string digest;  // of the raster as RgbHashSink hashes it, when ended

  // Whole: begin once, every row, end once, and nothing else thrown.
  bool whole() const {
    return !refused && other.empty() && begins == 1 && ends == 1 && rows == info.height;
  }
  std::string describe() const {
    if (!other.empty()) return "threw \"" + other + "\"";
    std::string s = refused ? "refused (\"" + reason + "\")" : "read";
    return s + ", " + std::to_string(begins) + " begin, " + std::to_string(rows) + " of " +
           std::to_string(info.height) + " rows, " + std::to_string(ends) + " end";
  }
};

// Reads path with the reader, warnings kept off the test's output.
Outcome readWith(const ReaderEntry& entry, const std::string& path) {
  Outcome outcome;
  RgbHashSink sink;
  ::testing::internal::CaptureStderr();
  try {
    entry.read(path.c_str(), sink);
  } catch (const ConvertError& error) {
    outcome.refused = true;
    outcome.reason = error.what();
  } catch (const std::exception& error) {
    outcome.other = error.what();
  }
  ::testing::internal::GetCapturedStderr();
  outcome.begins = sink.begins;
  outcome.ends = sink.ends;
  outcome.rows = sink.rows;
  outcome.info = sink.info();
  outcome.digest = sink.digest;
  return outcome;
}

class ReaderContract : public ::testing::TestWithParam<ConverterName> {
 protected:
  void SetUp() override {
    entry_ = entryFor(GetParam().reader);
    ASSERT_NE(entry_, nullptr) << GetParam().program << " reads with \"" << GetParam().reader
                               << "\", which the table of this test lacks";
    convert::setDiagnosticNames(GetParam().program, "sample");
  }
  const ReaderEntry& entry() const { return *entry_; }
  static std::string samplePath(const char* sample) { return samplesFolder() + "/" + sample; }

 private:
  const ReaderEntry* entry_ = nullptr;
};

TEST_P(ReaderContract, MissingFileAndFolderAreRefusedBeforeAnyRow) {
  TempFolder folder;
  const Outcome missing = readWith(entry(), folder.file("absent"));
  EXPECT_TRUE(missing.refused) << missing.describe();
  EXPECT_EQ(missing.reason, "cannot open the file: No such file or directory");
  EXPECT_EQ(missing.begins, 0);

  const Outcome inFolder = readWith(entry(), folder.path());
  EXPECT_TRUE(inFolder.refused) << inFolder.describe();
  if (!folderReasonIsTheLibrarys(entry().name)) {
    EXPECT_EQ(inFolder.reason, "not a regular file");
  }
  EXPECT_EQ(inFolder.begins, 0);
}

TEST_P(ReaderContract, AClaimOfMoreThan400MillionPixelsIsRefusedBeforeAnyRow) {
  TempFolder folder;
  folder.write("huge", entry().huge(readFile(samplePath(entry().samples[0]))));
  const Outcome outcome = readWith(entry(), folder.file("huge"));
  EXPECT_TRUE(outcome.refused) << outcome.describe();
  EXPECT_EQ(outcome.begins, 0) << outcome.reason;
  EXPECT_TRUE(outcome.reason.find("400 million") != std::string::npos ||
              outcome.reason.find("larger than") != std::string::npos)
      << outcome.reason;
}

// Throws std::logic_error at one call, and counts the calls that come after
// it, which a reader must not make.
class ThrowingSink : public convert::RasterSink {
 public:
  enum class At : uint8_t { kBegin, kRow, kEnd };
  ThrowingSink(At at, int64_t row = 0) : at_(at), row_(row) {}

  void begin(const convert::RasterInfo&) override { call(at_ == At::kBegin); }
  void row(const uint8_t*) override { call(at_ == At::kRow && ++rows_ == row_); }
  void end() override { call(at_ == At::kEnd); }

  int callsAfterThrow = 0;
  bool threw = false;

 private:
  void call(bool now) {
    if (threw) ++callsAfterThrow;
    if (now && !threw) {
      threw = true;
      throw std::logic_error("sink is full");
    }
  }
  At at_;
  int64_t row_;
  int64_t rows_ = 0;
};

TEST_P(ReaderContract, WhatTheSinkThrowsPassesThroughAtOnce) {
  for (const char* sample : entry().samples) {
    const Outcome whole = readWith(entry(), samplePath(sample));
    ASSERT_TRUE(whole.whole()) << sample << ": " << whole.describe();
    ASSERT_GE(whole.info.height, 3) << sample;
    struct Case {
      const char* what;
      ThrowingSink::At at;
      int64_t row;
    };
    const Case cases[] = {
        {"in begin", ThrowingSink::At::kBegin, 0},
        {"at the first row", ThrowingSink::At::kRow, 1},
        {"at the third row", ThrowingSink::At::kRow, 3},
        {"at the last row", ThrowingSink::At::kRow, whole.info.height},
        {"in end", ThrowingSink::At::kEnd, 0},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(sample) + ", " + c.what);
      ThrowingSink sink(c.at, c.row);
      const int before = openDescriptors();
      ::testing::internal::CaptureStderr();
      try {
        entry().read(samplePath(sample).c_str(), sink);
        ADD_FAILURE() << "the sink's exception did not come out";
      } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "sink is full");
      } catch (const std::exception& error) {
        ADD_FAILURE() << "another exception came out: " << error.what();
      }
      ::testing::internal::GetCapturedStderr();
      EXPECT_TRUE(sink.threw);
      EXPECT_EQ(sink.callsAfterThrow, 0) << "the reader went on calling the sink";
      EXPECT_EQ(openDescriptors(), before) << "the reader left a file open";
    }
  }
}

TEST_P(ReaderContract, RefusalsCloseWhatTheyOpened) {
  TempFolder folder;
  folder.write("empty", "");
  folder.write("text", "This is a line of text and no picture of any kind.\n");
  std::vector<std::string> refused = {folder.file("absent"), folder.path(), folder.file("empty"),
                                      folder.file("text")};
  // Each sample cut in half, where that loses picture data (the second half
  // of an animation may hold only frames that are left out).
  for (const char* sample : entry().samples) {
    const std::string bytes = readFile(samplePath(sample));
    const std::string file = std::string(sample);
    const std::string name = "half of " + file.substr(file.rfind('/') + 1);
    folder.write(name, bytes.substr(0, bytes.size() / 2));
    if (readWith(entry(), folder.file(name)).refused) refused.push_back(folder.file(name));
  }
  EXPECT_GT(refused.size(), 4u) << "no cut sample is refused";
  folder.write("huge", entry().huge(readFile(samplePath(entry().samples[0]))));
  refused.push_back(folder.file("huge"));
  // The first refusals may open what stays open on purpose (a library's
  // tables); after them the count must stay.
  for (const std::string& path : refused) readWith(entry(), path);
  const int before = openDescriptors();
  for (int round = 0; round < 3; ++round) {
    for (const std::string& path : refused) {
      const Outcome outcome = readWith(entry(), path);
      EXPECT_TRUE(outcome.refused) << path << ": " << outcome.describe();
      EXPECT_EQ(outcome.ends, 0) << path;
    }
  }
  EXPECT_EQ(openDescriptors(), before);
}

// The cut lengths tried on a file: every one of the last 64 bytes, where
// padding and trailers lie, and about 60 spread over the rest.
std::vector<size_t> cutLengths(size_t size) {
  std::vector<size_t> lengths;
  const size_t tail = std::min<size_t>(size, 64);
  for (size_t cut = 1; cut <= tail; ++cut) lengths.push_back(size - cut);
  const size_t step = std::max<size_t>(1, (size - tail) / 60);
  for (size_t length = 0; length + tail < size; length += step) lengths.push_back(length);
  return lengths;
}

TEST_P(ReaderContract, ACutSampleIsRefusedOrGivesTheWholePicture) {
  TempFolder folder;
  const std::string path = folder.file("cut");
  for (const char* sample : entry().samples) {
    const std::string bytes = readFile(samplePath(sample));
    const Outcome whole = readWith(entry(), samplePath(sample));
    ASSERT_TRUE(whole.whole()) << sample << ": " << whole.describe();
    int refusals = 0;
    for (size_t length : cutLengths(bytes.size())) {
      writeFile(path, bytes.substr(0, length));
      const Outcome cut = readWith(entry(), path);
      const std::string where = std::string(sample) + " cut to " + std::to_string(length) + " of " +
                                std::to_string(bytes.size()) + " bytes: ";
      if (cut.refused) {
        ++refusals;
        EXPECT_EQ(cut.ends, 0) << where << "refused after end()";
        continue;
      }
      ASSERT_TRUE(cut.whole()) << where << cut.describe();
      EXPECT_TRUE(cut.info.width == whole.info.width && cut.info.height == whole.info.height &&
                  cut.digest == whole.digest)
          << where << "read as another picture than the whole file (" << cut.info.width << " x "
          << cut.info.height << ")";
    }
    EXPECT_GT(refusals, 0) << sample;
  }
}

// Random bytes changed, now and then the file cut too: a picture or a
// refusal, never another exception or a sink misused (and, run under the
// sanitizers, no read outside a buffer).
TEST_P(ReaderContract, ADamagedSampleIsRefusedOrReadWhole) {
  TempFolder folder;
  const std::string path = folder.file("damaged");
  std::mt19937 random(20240611);
  int pictures = 0, refusals = 0;
  for (const char* sample : entry().samples) {
    const std::string good = readFile(samplePath(sample));
    for (int trial = 0; trial < 150; ++trial) {
      std::string bytes = good;
      const int changes = 1 + static_cast<int>(random() % 8);
      for (int i = 0; i < changes; ++i) {
        // Mostly the headers and tables at the start, where a byte changes
        // the most; mostly small values and field-sized extremes, which
        // reach the checks.
        const size_t range = i % 2 == 0 ? std::min<size_t>(bytes.size(), 1024) : bytes.size();
        static const uint8_t kBytes[] = {0, 1, 2, 3, 4, 0x7F, 0x80, 0xFF};
        bytes[random() % range] =
            static_cast<char>(random() % 2 ? kBytes[random() % 8] : random() % 256);
      }
      if (random() % 8 == 0) bytes.resize(random() % bytes.size());
      writeFile(path, bytes);
      const Outcome outcome = readWith(entry(), path);
      if (outcome.refused) {
        ++refusals;
        EXPECT_EQ(outcome.ends, 0) << sample << ", trial " << trial << ": refused after end()";
      } else {
        ++pictures;
        EXPECT_TRUE(outcome.whole()) << sample << ", trial " << trial << ": " << outcome.describe();
      }
    }
  }
  EXPECT_GT(pictures, 0);
  EXPECT_GT(refusals, 0);
}

std::string readerName(const ::testing::TestParamInfo<ConverterName>& info) {
  return info.param.reader;
}

INSTANTIATE_TEST_SUITE_P(EveryConverter, ReaderContract, ::testing::ValuesIn(kConverterNames),
                         readerName);

// The table has no entry that the list lacks: a reader taken out of the list
// leaves the table too.
TEST(ReaderTable, HoldsOnlyTheReadersOfTheConverterList) {
  for (const ReaderEntry& entry : kReaders) {
    const bool listed =
        std::any_of(std::begin(kConverterNames), std::end(kConverterNames),
                    [&](const ConverterName& c) { return entry.name == std::string(c.reader); });
    EXPECT_TRUE(listed) << entry.name;
  }
}

}  // namespace
}  // namespace kantero::testing
