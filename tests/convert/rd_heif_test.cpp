// SPDX-License-Identifier: Apache-2.0
// The HEIF reader on files encoded here with libheif (HEVC through x265):
// the rotation and mirroring libheif applies, the primary image among
// several, premultiplied and straight alpha on white; and on the samples
// and damaged copies of them: deep pictures, refusals, and the limits
// checked from the header.
#include <libheif/heif.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/orient.h"
#include "convert/program_checks.h"
#include "convert/raster.h"
#include "convert/sinks_for_tests.h"
#include "gtest/gtest.h"
#include "support/process.h"
#include "support/temp_folder.h"

// x265, which writes the test pictures here, keeps a few buffers to the
// end of the process; LeakSanitizer asks for this list in a sanitizer build.
extern "C" const char* __lsan_default_suppressions() { return "leak:libx265.so\n"; }

namespace kantero::convert {
namespace {

using testing::CollectSink;
using testing::TempFolder;

struct Picture {
  int width = 24;
  int height = 16;
  bool alpha = false;
  bool premultiplied = false;
  int orientation = 1;
  // Pixel (x, y) of channel c; a flat picture keeps lossy coding exact
  // enough for colour checks.
  uint8_t (*pixel)(int x, int y, int c) = nullptr;
};

uint8_t pattern(int x, int y, int c) { return uint8_t(c == 3 ? 255 : (x * 10 + y * 3 + c * 80)); }

class HeifWriter {
 public:
  HeifWriter() : context_(heif_context_alloc()) {
    heif_context_get_encoder_for_format(context_, heif_compression_HEVC, &encoder_);
    heif_encoder_set_lossy_quality(encoder_, 95);
  }
  ~HeifWriter() {
    heif_encoder_release(encoder_);
    heif_context_free(context_);
  }
  HeifWriter(const HeifWriter&) = delete;
  HeifWriter& operator=(const HeifWriter&) = delete;

  // Adds a picture; returns its handle, to be released by the caller.
  heif_image_handle* add(const Picture& p) {
    heif_image* image = nullptr;
    heif_image_create(p.width, p.height, heif_colorspace_RGB,
                      p.alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, p.width, p.height, 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    const int channels = p.alpha ? 4 : 3;
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) {
        for (int c = 0; c < channels; ++c) plane[y * stride + x * channels + c] = p.pixel(x, y, c);
      }
    }
    if (p.premultiplied) heif_image_set_premultiplied_alpha(image, 1);
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = static_cast<heif_orientation>(p.orientation);
    heif_image_handle* handle = nullptr;
    const heif_error error = heif_context_encode_image(context_, image, encoder_, options, &handle);
    EXPECT_EQ(error.code, heif_error_Ok) << error.message;
    heif_encoding_options_free(options);
    heif_image_release(image);
    return handle;
  }
  void makePrimary(heif_image_handle* handle) { heif_context_set_primary_image(context_, handle); }
  void write(const std::string& path) {
    const heif_error error = heif_context_write_to_file(context_, path.c_str());
    EXPECT_EQ(error.code, heif_error_Ok) << error.message;
  }

 private:
  heif_context* context_;
  heif_encoder* encoder_ = nullptr;
};

void writeHeif(const std::string& path, const Picture& p) {
  HeifWriter writer;
  heif_image_handle_release(writer.add(p));
  writer.write(path);
}

// Keeps the rows a stage hands on.
testing::Raster throughOrientation(const testing::Raster& raster) {
  CollectSink upright;
  OrientStage orient(upright);
  testing::play(raster, orient);
  return upright.raster;
}

class HeifReaderTest : public ::testing::Test {
 protected:
  testing::Raster read(const std::string& path, std::string* warnings = nullptr) {
    const testing::Raster raster = testing::readWithWarnings(readHeif, path, warnings);
    EXPECT_EQ(raster.info.format, PixelFormat::kRgb);
    EXPECT_EQ(raster.info.orientation, 1);
    return raster;
  }
  std::string refusal(const std::string& bytes) {
    folder_.write("bad.heic", bytes);
    return refusalOf(folder_.file("bad.heic"));
  }
  std::string refusalOf(const std::string& path) { return testing::refusalOfFile(readHeif, path); }

  TempFolder folder_;
};

// The same coded picture with irot and imir for each of the eight
// orientations: libheif turns it upright, exactly as the orientation
// stage turns the plain one.
TEST_F(HeifReaderTest, GivesThePictureTurnedAndMirroredAsItsPropertiesSay) {
  Picture plain;
  plain.pixel = pattern;
  writeHeif(folder_.file("plain.heic"), plain);
  testing::Raster stored = read(folder_.file("plain.heic"));
  ASSERT_EQ(stored.info.width, 24);
  for (int orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE(orientation);
    Picture turned = plain;
    turned.orientation = orientation;
    writeHeif(folder_.file("turned.heic"), turned);
    stored.info.orientation = orientation;
    const testing::Raster want = throughOrientation(stored);
    const testing::Raster got = read(folder_.file("turned.heic"));
    EXPECT_EQ(got.info.width, want.info.width);
    EXPECT_EQ(got.info.height, want.info.height);
    EXPECT_TRUE(got.rows == want.rows) << "pixels differ";
  }
}

TEST_F(HeifReaderTest, GivesThePrimaryImageAndSaysHowManyOthersAreLeftOut) {
  Picture first, second, third;
  first.pixel = [](int, int, int) { return uint8_t(30); };
  second.pixel = [](int, int, int) { return uint8_t(220); };
  third.pixel = [](int, int, int) { return uint8_t(120); };
  HeifWriter writer;
  heif_image_handle_release(writer.add(first));
  heif_image_handle* primary = writer.add(second);
  writer.makePrimary(primary);
  heif_image_handle_release(primary);
  heif_image_handle_release(writer.add(third));
  writer.write(folder_.file("three.heic"));
  std::string warnings;
  const testing::Raster got = read(folder_.file("three.heic"), &warnings);
  for (const auto& row : got.rows) {
    for (uint8_t v : row) ASSERT_NEAR(v, 220, 3);
  }
  EXPECT_NE(warnings.find("holds 3 images"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find("2 others are left out"), std::string::npos) << warnings;

  // Two images: one other is left out.
  std::string two;
  read(testing::samplesFolder() + "/heif/heif-enc_two_images.heic", &two);
  EXPECT_NE(two.find("holds 2 images: its primary image is converted, 1 other is left out"),
            std::string::npos)
      << two;
}

// Colour 64 at alpha 128: straight alpha means a colour of 64 half covering
// the paper, (64 * 128 + 255 * 127 + 127) / 255 = 159; premultiplied alpha
// means 64 + 127 = 191. Lossy coding moves each a little, never so far.
TEST_F(HeifReaderTest, LaysStraightAndPremultipliedAlphaOnWhite) {
  struct Case {
    bool premultiplied;
    int want;
  };
  for (const Case& c : {Case{false, 159}, Case{true, 191}}) {
    SCOPED_TRACE(c.premultiplied ? "premultiplied" : "straight");
    Picture p;
    p.alpha = true;
    p.premultiplied = c.premultiplied;
    p.pixel = [](int, int, int channel) { return uint8_t(channel == 3 ? 128 : 64); };
    writeHeif(folder_.file("alpha.heic"), p);
    const testing::Raster got = read(folder_.file("alpha.heic"));
    for (const auto& row : got.rows) {
      for (uint8_t v : row) ASSERT_NEAR(v, c.want, 6);
    }
  }
}

// The samples' 10- and 12-bit files hold their deepest and lowest values
// somewhere; scaled with rounding they reach exactly 0 and 255, as a
// shift alone would not for 12 bits.
TEST_F(HeifReaderTest, DeepSamplesAreScaledToTheWholeEightBitRange) {
  for (const char* name : {"heif-enc_10bit_lossless.heic", "heif-enc_12bit_lossless.avif"}) {
    SCOPED_TRACE(name);
    const testing::Raster got = read(testing::samplesFolder() + "/heif/" + name);
    int lowest = 255, highest = 0;
    for (const auto& row : got.rows) {
      for (uint8_t v : row) lowest = std::min<int>(lowest, v), highest = std::max<int>(highest, v);
    }
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, 255);
  }
}

// Each deep sample becomes the nearest 8-bit value, value * 255 / maximum
// rounded (maximum 1023 for 10 bits, 4095 for 12), as libheif decodes the
// samples; truncating would take many of them one lower.
TEST_F(HeifReaderTest, DeepSamplesAreRoundedToTheNearestEightBitValue) {
  for (const char* name : {"heif-enc_10bit_lossless.heic", "heif-enc_12bit_lossless.avif"}) {
    SCOPED_TRACE(name);
    const std::string path = testing::samplesFolder() + "/heif/" + name;
    heif_context* context = heif_context_alloc();
    ASSERT_EQ(heif_context_read_from_file(context, path.c_str(), nullptr).code, heif_error_Ok);
    heif_image_handle* handle = nullptr;
    ASSERT_EQ(heif_context_get_primary_image_handle(context, &handle).code, heif_error_Ok);
    heif_image* image = nullptr;
    ASSERT_EQ(heif_decode_image(handle, &image, heif_colorspace_RGB,
                                heif_chroma_interleaved_RRGGBB_LE, nullptr)
                  .code,
              heif_error_Ok);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    const uint32_t maximum =
        (1u << heif_image_get_bits_per_pixel_range(image, heif_channel_interleaved)) - 1;
    const int width = heif_image_get_width(image, heif_channel_interleaved);

    const testing::Raster got = read(path);
    ASSERT_EQ(got.info.width, width);
    int roundedUp = 0;
    for (size_t y = 0; y < got.rows.size(); ++y) {
      for (size_t i = 0; i < size_t(width) * 3; ++i) {
        const uint8_t* sample = plane + y * size_t(stride) + 2 * i;
        const uint32_t value = std::min<uint32_t>(uint32_t(sample[0] | sample[1] << 8), maximum);
        const uint32_t nearest = (value * 255 + maximum / 2) / maximum;
        if (nearest != value * 255 / maximum) ++roundedUp;
        ASSERT_EQ(got.rows[y][i], nearest) << "row " << y << ", sample " << i;
      }
    }
    EXPECT_GT(roundedUp, 0) << "no sample tells rounding from truncation";
    heif_image_release(image);
    heif_image_handle_release(handle);
    heif_context_free(context);
  }
}

// The file with every 'ispe' property (the size of each coded image, of a
// grid and its tiles alike) changed to the given size.
std::string withIspe(std::string file, uint32_t width, uint32_t height) {
  for (size_t at = file.find("ispe"); at != std::string::npos; at = file.find("ispe", at + 4)) {
    const size_t size = at + 8;  // behind the type, the version and the flags
    for (int i = 0; i < 4; ++i) {
      file[size + size_t(i)] = char(width >> (24 - 8 * i) & 0xFF);
      file[size + 4 + size_t(i)] = char(height >> (24 - 8 * i) & 0xFF);
    }
  }
  return file;
}

TEST_F(HeifReaderTest, RefusesFilesThatLoseOrHaveNoPicture) {
  const std::string good =
      testing::readFile(testing::samplesFolder() + "/heif/heif-enc_lossless.heic");
  const size_t pictureData = good.find("mdat") + 4;
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"empty", "", "not a HEIF"},
      {"not a HEIF", "\x89PNG\r\n\x1a\n and more", "not a HEIF"},
      {"cut inside the boxes", good.substr(0, 200), ""},
      {"cut inside the picture data", good.substr(0, good.size() * 3 / 4), ""},
      {"cut just before the end", good.substr(0, good.size() - 10), ""},
      {"cut where the picture data starts", good.substr(0, pictureData), ""},
      {"larger than 400 million pixels", withIspe(good, 30000, 30000), "400 million"},
      {"larger than libheif decodes", withIspe(good, 40000, 40000), "larger than libheif"},
      {"more than a converter may hold", withIspe(good, 19000, 19000), "MB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string reason = refusal(c.bytes);
    EXPECT_NE(reason, "");
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
  }
  EXPECT_NE(refusalOf(folder_.file("absent.heic")).find("cannot open"), std::string::npos);
}

// A small file that claims a huge picture is refused from its header,
// within the memory the converter needs anyway (its decoders start threads
// of their own) and a few megabytes more; never a hang.
TEST(HeifConverterTest, HugeClaimsInSmallFilesAreRefusedWithinBounds) {
  if (!testing::kAddressSpaceLimitsWork) {
    GTEST_SKIP() << "an address-space limit cannot apply to a sanitizer build";
  }
  TempFolder folder;
  const long long bound = 128 << 20;
  struct Case {
    const char* sample;
    uint32_t width, height;
    const char* reason;
  };
  const Case cases[] = {
      {"heif-enc_lossless.heic", 30000, 30000, "400 million"},
      {"heif-enc_lossless.avif", 30000, 30000, "400 million"},
      // 19000 x 19000 pixels of four 8-bit channels, three times over (the
      // decoder's planes and libheif's copy): 4,332,000,000 bytes.
      {"heif-enc_lossy_alpha.heic", 19000, 19000,
       "HEIF picture of 19000 x 19000 pixels needs about 4131 MB to decode, more than the 256 MB "
       "a converter may use"},
      {"heif-enc_lossless.heic", 65535, 65535, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sample) + " as " + std::to_string(c.width));
    const std::string sample = testing::samplesFolder() + "/heif/" + c.sample;
    folder.write("huge.heic", withIspe(testing::readFile(sample), c.width, c.height));
    const testing::RunResult r =
        testing::runConverterBounded(testing::binFolder() + "/HEIF_ZUNO.EXE",
                                     folder.file("huge.heic"), folder.file("out.knp"), bound);
    EXPECT_TRUE(testing::isCleanRefusal(r, "HEIF_ZUNO.EXE", folder.file("huge.heic")));
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_FALSE(folder.exists("out.knp"));
    const testing::RunResult normal = testing::runConverterBounded(
        testing::binFolder() + "/HEIF_ZUNO.EXE", sample, folder.file("normal.knp"), bound);
    EXPECT_EQ(normal.exitCode, 0) << testing::describe(normal);
  }
}

}  // namespace
}  // namespace kantero::convert
