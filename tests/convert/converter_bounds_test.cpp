// SPDX-License-Identifier: Apache-2.0
// The converter programs on small or sparse files whose headers claim huge,
// endless or far-flung pictures: each run, under an address-space limit of
// a few hundred megabytes and a generous processor-time limit, must end in
// a clean refusal that gives its reason (not a lack of memory) or in a whole
// KNP picture. The limits catch a converter that hangs or grows with what a
// header claims; speed is measured by the benchmarks, not here.
//
// The sanitizer builds reserve terabytes of address space for their shadow
// memory, so there only the time limit applies.
#include <tiffio.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "convert/handmade_files.h"
#include "convert/program_checks.h"
#include "fuzz/hostile_files.h"
#include "gtest/gtest.h"
#include "support/process.h"
#include "support/temp_folder.h"

// x265, which codes the HEIC tiles of the hostile files, keeps a few
// buffers to the end of the process; LeakSanitizer asks for this list in a
// sanitizer build.
extern "C" const char* __lsan_default_suppressions() { return "leak:libx265.so\n"; }

namespace kantero::testing {
namespace {

using hostile::onePixelAnimation;
using hostile::rleBmp;

// The bounds of the hostile headers' runs.
constexpr long long kAddressSpaceBytes = 256LL << 20;
constexpr int kProcessorSeconds = 60;

constexpr uint64_t kGiB = uint64_t{1} << 30;
constexpr uint64_t kSparseBytes = 5 * kGiB / 2;

// A MAG header of 16 colours for width x height pixels whose flag A, flag B
// and pixel streams start 1, 1.5 and 2 GiB after the header, in a sparse
// file of 2.5 GiB: all of it zeros.
std::string farMagHeader(int width, int height) {
  std::string text = "MAKI02  TESTuser name         \x1A";
  std::string header = std::string(4, '\0') + le16(0) + le16(0) + le16(width - 1) +
                       le16(height - 1) + le32(kGiB) + le32(3 * kGiB / 2) + le32(0) +
                       le32(2 * kGiB) + le32(0);
  return text + header + std::string(48, '\0');
}

// A Pi header of 16 colours for width x height pixels; in a sparse file of
// 2.5 GiB the stream after it is all zeros.
std::string piHeader(int width, int height) {
  return std::string("Pi\x1A\0\0\0\0\4TEST\0\0", 14) + be16(width) + be16(height) +
         std::string(48, '\0');
}

// A run that ended in a clean refusal with reason in its line and nothing
// at folder/out.knp, or (reason null) in a whole KNP picture of width x
// height, warning in standard error.
void expectRefusedOrConverted(const RunResult& r, const TempFolder& folder,
                              const std::string& program, const std::string& input,
                              const char* reason, int width, int height, const char* warning) {
  ASSERT_FALSE(r.timedOut) << describe(r);
  ASSERT_EQ(r.signal, 0) << describe(r);
  if (reason != nullptr) {
    EXPECT_TRUE(isCleanRefusal(r, program, input));
    EXPECT_NE(r.err.find(reason), std::string::npos) << r.err;
    EXPECT_FALSE(folder.exists("out.knp"));
    return;
  }
  ASSERT_EQ(r.exitCode, 0) << describe(r);
  EXPECT_NE(r.err.find(warning), std::string::npos) << r.err;
  const KnpFile knp = parseKnp(folder.read("out.knp"));
  ASSERT_TRUE(knp.ok) << knp.problem;
  EXPECT_EQ(knp.width, width);
  EXPECT_EQ(knp.height, height);
}

struct Hostile {
  const char* what;
  const char* program;
  // The input: the bytes of a file, made sparse up to sparseBytes when that
  // is set; or a path that exists already (a device).
  std::string bytes;
  std::optional<uint64_t> sparseBytes;
  const char* existingPath;
  // Refused, with this in the reason; or (nullptr) converted to a whole
  // KNP picture of this size.
  const char* reason;
  int width, height;
  const char* warning;  // part of standard error after a conversion
};

TEST(ConverterBounds, HostileHeadersAreRefusedOrConvertedWithinBounds) {
  const std::optional<uint64_t> dense;
  const Hostile cases[] = {
      {"BMP of 1 x 400 million RLE pixels in 64 bytes", "BMP_ZUNO.EXE", rleBmp(1, 400'000'000),
       dense, nullptr, "has a side longer than 1048576 pixels", 0, 0, ""},
      {"BMP of 400 million x 1 RLE pixels in 64 bytes", "BMP_ZUNO.EXE", rleBmp(400'000'000, 1),
       dense, nullptr, "has a side longer than 1048576 pixels", 0, 0, ""},
      {"BMP of 400000 x 1000 RLE pixels in 64 bytes", "BMP_ZUNO.EXE", rleBmp(400'000, 1000), dense,
       nullptr, nullptr, 23530, 59, "reduced by 17"},
      {"MAG: /dev/zero", "MAG_ZUNO.EXE", "", dense, "/dev/zero", "not a regular file", 0, 0, ""},
      {"MAG: 2.5 GiB of zeros", "MAG_ZUNO.EXE", "", kSparseBytes, nullptr,
       "not a MAG file (no MAKI02 signature)", 0, 0, ""},
      {"MAG: a signature and 2.5 GiB of zeros", "MAG_ZUNO.EXE", "MAKI02  ", kSparseBytes, nullptr,
       "no 0x1A ends the comment within its first 1048576 bytes", 0, 0, ""},
      {"MAG whose streams lie gigabytes away", "MAG_ZUNO.EXE", farMagHeader(8192, 2048),
       kSparseBytes, nullptr, nullptr, 8192, 2048, ""},
      {"MAG whose streams lie past the end", "MAG_ZUNO.EXE", farMagHeader(640, 400), dense, nullptr,
       "the flag A offset points past the end of the file", 0, 0, ""},
      {"Pi: /dev/zero", "PI_ZUNO.EXE", "", dense, "/dev/zero", "not a regular file", 0, 0, ""},
      {"Pi: 2.5 GiB of zeros", "PI_ZUNO.EXE", "", kSparseBytes, nullptr,
       "not a Pi file (no \"Pi\" signature)", 0, 0, ""},
      {"Pi: a signature and 2.5 GiB of zeros", "PI_ZUNO.EXE", "Pi", kSparseBytes, nullptr,
       "no 0x1A ends the comment within its first 1048576 bytes", 0, 0, ""},
      {"Pi of 8192 x 2048 pixels over 2.5 GiB of zeros", "PI_ZUNO.EXE", piHeader(8192, 2048),
       kSparseBytes, nullptr, nullptr, 8192, 2048, ""},
      {"Pi of 8192 x 2049 pixels", "PI_ZUNO.EXE", piHeader(8192, 2049), kSparseBytes, nullptr,
       "larger than this converter reads", 0, 0, ""},
      {"GIF of 100000 frames of one pixel", "GIF_ZUNO.EXE", onePixelAnimation(100'000), dense,
       nullptr, nullptr, 1, 1,
       "GIF file holds 100000 frames; the first is converted, 99999 left out"},
      {"GIF screen of 65535 x 65535 pixels", "GIF_ZUNO.EXE",
       "GIF89a" + le16(65535) + le16(65535) + std::string("\0\0\0;", 4), dense, nullptr,
       "larger than 400 million pixels", 0, 0, ""},
  };
  for (const Hostile& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    std::string input = c.existingPath != nullptr ? c.existingPath : folder.file("input");
    if (c.existingPath == nullptr) {
      folder.write("input", c.bytes);
      if (c.sparseBytes) std::filesystem::resize_file(input, *c.sparseBytes);
    }
    const std::string output = folder.file("out.knp");
    const RunResult r =
        runConverterBounded(binFolder() + "/" + c.program, input, output, kAddressSpaceBytes,
                            kProcessorSeconds, 2 * kProcessorSeconds);
    expectRefusedOrConverted(r, folder, c.program, input, c.reason, c.width, c.height, c.warning);
  }
}

// JPEG and TIFF: what a converter may spend on a small file that claims a
// huge picture (src/convert/limits.h) is a few hundred megabytes and a few
// seconds. The programs run under this address-space limit, the decoder's
// budget of 256 MB and room for the program around it (none of the pictures
// below needs turning, which would hold the picture once more), except in a
// sanitizer build, whose shadow memory alone is larger; and under a time
// limit that only a hang reaches.
constexpr long long kDecoderAddressSpace = 512LL << 20;

// A grey TIFF of 1 x height pixels, uncompressed, written by libtiff.
std::string tallTiff(const TempFolder& folder, uint32_t height) {
  const std::string path = folder.file("tall-source.tif");
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  EXPECT_NE(tif, nullptr);
  if (tif == nullptr) return "";
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 1u);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 65536u);
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t value = uint8_t(y);
    if (TIFFWriteScanline(tif, &value, y, 0) != 1) break;
  }
  TIFFClose(tif);
  return readFile(path);
}

struct BoundCase {
  const char* what;
  const char* program;
  std::function<std::string(const TempFolder&)> file;
  const char* refusal;  // nullptr: converts
};

// Each file is a few bytes to a megabyte and claims far more; each is
// refused for the reason its bound gives, before the memory is taken, or
// converted within the bounds.
TEST(ConverterBounds, SmallFilesThatClaimHugePicturesAreRefusedOrConvertedWithinBounds) {
  const BoundCase cases[] = {
      {"1000 empty arithmetic-coded scans of 20000 x 20000", "JPG_ZUNO.EXE",
       [](const TempFolder&) { return manyScanJpeg(20000, 20000, 1000, ""); },
       "would take more than 256 MB"},
      {"a progressive 4-component header of 20000 x 20000", "JPG_ZUNO.EXE",
       [](const TempFolder&) {
         return handmadeJpeg(0xCA, 20000, 20000, 4, {{{1, 2, 3, 4}, 0, 0, 0, 0, ""}});
       },
       "would take more than 256 MB"},
      {"65 scans", "JPG_ZUNO.EXE",
       [](const TempFolder&) { return manyScanJpeg(256, 256, 65, std::string(1, '\0')); },
       "more than 64 scans"},
      {"64 scans of one byte each over 4000 x 4000", "JPG_ZUNO.EXE",
       [](const TempFolder&) { return manyScanJpeg(4000, 4000, 64, std::string(1, '\0')); },
       nullptr},
      {"1 x 1 picture in one 65536 x 6096 tile", "TIF_ZUNO.EXE",
       [](const TempFolder& folder) { return giantTileTiff(folder, 1, 1, 8, 65536, 6096); },
       nullptr},
      {"the same at 16 bits, which libtiff decodes whole", "TIF_ZUNO.EXE",
       [](const TempFolder& folder) { return giantTileTiff(folder, 1, 1, 16, 65536, 6096); },
       "one row of TIFF tiles would take more than 256 MB"},
      {"16-bit RGB in one strip of 10000 x 10000", "TIF_ZUNO.EXE",
       [](const TempFolder&) {
         std::vector<TiffEntry> entries =
             stripEntries(10000, 10000, 16, COMPRESSION_ADOBE_DEFLATE, PHOTOMETRIC_RGB, 64);
         entries[6].value = 3;  // samples per pixel
         return handmadeTiff(entries, std::string(64, '\0'));
       },
       "one band of TIFF strips would take more than 256 MB"},
      {"1 x 400 000 000 pixels", "TIF_ZUNO.EXE",
       [](const TempFolder&) {
         return handmadeTiff(
             stripEntries(1, 400000000, 8, COMPRESSION_ADOBE_DEFLATE, PHOTOMETRIC_MINISBLACK, 64),
             std::string(64, '\0'));
       },
       "has a side longer than 1048576 pixels"},
      {"1 x 1048576 pixels, the longest side", "TIF_ZUNO.EXE",
       [](const TempFolder& folder) { return tallTiff(folder, 1u << 20); }, nullptr},
  };
  for (const BoundCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    folder.write("picture", c.file(folder));
    const RunResult r = runConverterBounded(binFolder() + "/" + c.program, folder.file("picture"),
                                            folder.file("out.knp"), kDecoderAddressSpace, 0, 120);
    ASSERT_FALSE(r.timedOut) << describe(r);
    if (c.refusal != nullptr) {
      EXPECT_TRUE(isCleanRefusal(r, c.program, folder.file("picture")));
      EXPECT_NE(r.err.find(c.refusal), std::string::npos) << r.err;
      EXPECT_FALSE(folder.exists("out.knp"));
      continue;
    }
    EXPECT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_TRUE(parseKnp(folder.read("out.knp")).ok);
  }
}

// The hostile files of tests/fuzz/hostile_files.h, each no larger than a
// megabyte and claiming far more (pictures of hundreds of megapixels, text
// that inflates a thousandfold, grids that name one tile two thousand
// times) or contradicting itself: every converter refuses each with its
// reason or converts it, under an address space of 512 MB and 20 s of
// processor time, limits that only a file costing several times what the
// bounds allow reaches. (What each costs is measured by
// tests/fuzz/measure-hostile, not here.)
TEST(ConverterBounds, HostileFilesAreRefusedWithTheirReasonOrConverted) {
  constexpr long long kHostileAddressSpace = 512LL << 20;
  for (const hostile::HostileFile& file : hostile::hostileFiles()) {
    SCOPED_TRACE(file.name);
    EXPECT_LE(file.bytes.size(), 1u << 20);
    TempFolder folder;
    folder.write(file.name, file.bytes);
    const std::string input = folder.file(file.name);
    const RunResult r = runConverterBounded(binFolder() + "/" + file.program, input,
                                            folder.file("out.knp"), kHostileAddressSpace, 20, 120);
    expectRefusedOrConverted(r, folder, file.program, input, file.refusal, file.width, file.height,
                             file.warning);
    if (file.refusal == nullptr && *file.warning == '\0') EXPECT_EQ(r.err, "");
  }
}

}  // namespace
}  // namespace kantero::testing
