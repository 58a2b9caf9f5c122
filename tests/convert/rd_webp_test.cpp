// SPDX-License-Identifier: Apache-2.0
// The WebP reader on files encoded here with libwebp, checked against
// libwebp's own one-call decoding: lossy and lossless, with and without
// alpha (laid on white), large enough that the reader feeds the decoder
// many pieces and gives memory back between them; animations and EXIF
// chunks put together here by hand; damaged files.
#include "convert/rd_webp.h"

#include <webp/decode.h>
#include <webp/encode.h>

#include <cstdint>
#include <string>
#include <vector>

#include "convert/program_checks.h"
#include "convert/raster.h"
#include "convert/sinks_for_tests.h"
#include "gtest/gtest.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace kantero::convert {
namespace {

using testing::CollectSink;
using testing::TempFolder;

// A picture with detail everywhere, so that it does not compress to
// nothing, and alpha from clear to opaque.
std::vector<uint8_t> drawRgba(int width, int height) {
  // Eight bits per channel, four bytes per pixel, rows without padding; the encoder strides and
  // the index sums in the tests rely on this layout.
  std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
      // The product wraps in 32 bits and the shift keeps its top byte, so neighbouring columns get
      // unrelated values from 0 to 255.
      const uint32_t noise = uint32_t(x * 2654435761u ^ y * 40503u) >> 24;
      // Only five bits of noise are mixed into the red ramp, while green stays a smooth ramp and
      // blue takes the whole noise byte and wraps.
      p[0] = uint8_t(x * 255 / width ^ (noise & 0x1F));
      p[1] = uint8_t(y * 255 / height);
      p[2] = uint8_t((x + y) * 3 + noise);
      // The first four columns are opaque and the rest of the first four rows is clear, so both
      // extremes occur in any picture larger than 4 x 4. The column test comes first, so the
      // corner they share is opaque. Elsewhere alpha runs diagonally: x = 10, y = 10 gives 80.
      p[3] = uint8_t(x < 4 ? 255 : y < 4 ? 0 : (x * 5 + y * 3) % 256);
    }
  }
  return rgba;
}

// Drops the fourth byte of each pixel without blending, so the colour under clear pixels survives.
// The size must be a multiple of 4.
std::vector<uint8_t> dropAlpha(const std::vector<uint8_t>& rgba) {
  std::vector<uint8_t> rgb;
  for (size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), &rgba[i], &rgba[i] + 3);
  return rgb;
}

// Makes a simple WebP file through libwebp's one-call encoders. The pixels must already have 4
// bytes each with alpha and 3 without, since the stride is worked out from the flag. A failed
// encode gives size 0, which is recorded as a test failure while the caller goes on with an empty
// string.
std::string encode(const std::vector<uint8_t>& pixels, int width, int height, bool alpha,
                   bool lossless) {
  uint8_t* out = nullptr;
  size_t size = 0;
  const int stride = width * (alpha ? 4 : 3);
  if (lossless) {
    size = alpha ? WebPEncodeLosslessRGBA(pixels.data(), width, height, stride, &out)
                 : WebPEncodeLosslessRGB(pixels.data(), width, height, stride, &out);
  } else {
    size = alpha ? WebPEncodeRGBA(pixels.data(), width, height, stride, 75, &out)
                 : WebPEncodeRGB(pixels.data(), width, height, stride, 75, &out);
  }
  // libwebp allocated the output, so it is copied first and then released with libwebp's own
  // function.
  std::string bytes(reinterpret_cast<char*>(out), size);
  WebPFree(out);
  EXPECT_GT(size, 0u);
  return bytes;
}

// Lays one channel on white; the added 127 rounds to the nearest value. For c = 100, a = 128:
// (12800 + 32385 + 127) / 255 = 177. Alpha 255 returns c unchanged and alpha 0 gives 255 whatever
// c is. The reader has to round the same way, as the tests compare exactly.
uint8_t over(uint8_t c, uint8_t a) { return uint8_t((c * a + 255 * (255 - a) + 127) / 255); }

// libwebp's one-call decoding of the whole file, laid on white: the RGB
// rows the reader must give.
std::vector<uint8_t> reference(const std::string& file, int* width, int* height) {
  const auto* data = reinterpret_cast<const uint8_t*>(file.data());
  uint8_t* rgba = WebPDecodeRGBA(data, file.size(), width, height);
  EXPECT_NE(rgba, nullptr);
  std::vector<uint8_t> rgb;
  // EXPECT_NE records the failure but does not stop the function, so null has to be caught before
  // the loop reads from it.
  if (rgba == nullptr) return rgb;
  // Files without alpha take the same path: libwebp fills in alpha 255, which leaves their colours
  // as they are.
  for (size_t i = 0; i < size_t(*width) * size_t(*height) * 4; i += 4) {
    for (int c = 0; c < 3; ++c) rgb.push_back(over(rgba[i + c], rgba[i + 3]));
  }
  WebPFree(rgba);
  return rgb;
}

// Joins the rows top to bottom into the layout that reference and dropAlpha return, so that whole
// pictures compare with one ==.
std::vector<uint8_t> allRows(const testing::Raster& raster) {
  std::vector<uint8_t> all;
  for (const auto& row : raster.rows) all.insert(all.end(), row.begin(), row.end());
  return all;
}

// RIFF pieces, for putting files together by hand.
std::string little(uint32_t v, int bytes) {
  // Lowest byte first, as RIFF stores numbers: little(299, 3) gives 2B 01 00. At most 4 bytes can
  // be asked for, and bits above the requested bytes are dropped.
  std::string s;
  for (int i = 0; i < bytes; ++i) s += char(v >> (8 * i) & 0xFF);
  return s;
}

// The name must have four characters. An odd body is followed by a zero byte that the stored size
// does not count: the 13 bytes of "garbage bytes" are stored as size 13 but take 8 + 13 + 1 = 22
// bytes in the file.
std::string riffChunk(const std::string& name, const std::string& body) {
  std::string chunk = name + little(uint32_t(body.size()), 4) + body;
  if (body.size() % 2 != 0) chunk += '\0';
  return chunk;
}

// The RIFF size counts "WEBP" and the chunks, but not the 8 bytes of "RIFF" and the size itself.
std::string riffFile(const std::string& chunks) {
  return "RIFF" + little(uint32_t(4 + chunks.size()), 4) + "WEBP" + chunks;
}

// The chunks of a simple file, behind its 12-byte RIFF header.
std::string payloadOf(const std::string& file) { return file.substr(12); }

// Bits of the first byte in the VP8X chunk; they can be combined with |.
constexpr uint8_t kAlphaFlag = 0x10, kExifFlag = 0x08, kAnimationFlag = 0x02;

// One flag byte, three reserved zero bytes, then the canvas sides less one in 24 bits each. A side
// of 1 << 24 is stored as FF FF FF, the largest the field can hold; 0 would wrap to the same
// bytes.
std::string vp8x(uint8_t flags, uint32_t width, uint32_t height) {
  return riffChunk("VP8X", std::string(1, char(flags)) + std::string(3, '\0') +
                               little(width - 1, 3) + little(height - 1, 3));
}

// The offsets are stored halved, so x and y must be even; (6, 4) is stored as 3 and 2. After the
// sizes come a duration of 100 ms and a zero flag byte, 16 bytes in all, then data, which must be
// whole image chunks with their own headers, as payloadOf returns them.
std::string frame(int x, int y, int width, int height, const std::string& data) {
  return riffChunk("ANMF", little(uint32_t(x / 2), 3) + little(uint32_t(y / 2), 3) +
                               little(uint32_t(width - 1), 3) + little(uint32_t(height - 1), 3) +
                               little(100, 3) + std::string(1, '\0') + data);
}

std::string exifBlock(uint16_t orientation) {
  // Big-endian TIFF structure with one entry: Orientation, SHORT, 1 value.
  const char entries[] = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1};
  // The length is given because the array holds zero bytes. The six zeros fill the unused half of
  // the 4-byte value field and the 4-byte offset of the next directory, where 0 means there is
  // none.
  return std::string(entries, sizeof entries) + char(orientation >> 8) + char(orientation & 0xFF) +
         std::string(6, '\0');
}

// The decoder budget of readWebpWithBudget, for the plain reader functions
// the test helpers take.
int64_t gBudget = 0;

class WebpReaderTest : public ::testing::Test {
 protected:
  // Writes the bytes to a file and runs the reader on it, replacing the file of an earlier call.
  // Every picture has to come out as RGB, with alpha or without. Pass warnings only where the test
  // looks at them.
  testing::Raster read(const std::string& bytes, std::string* warnings = nullptr) {
    folder_.write("picture.webp", bytes);
    const testing::Raster raster =
        testing::readWithWarnings(readWebp, folder_.file("picture.webp"), warnings);
    EXPECT_EQ(raster.info.format, PixelFormat::kRgb);
    return raster;
  }
  std::string refusal(const std::string& bytes) {
    folder_.write("bad.webp", bytes);
    return refusalOf(folder_.file("bad.webp"));
  }
  std::string refusalOf(const std::string& path) { return testing::refusalOfFile(readWebp, path); }

  // googletest builds a new fixture for each test, so no files carry over from one test to
  // another.
  TempFolder folder_;
};

// A picture drawn by drawRgba and encoded by libwebp.
struct EncodedKind {
  const char* name;
  int width, height;
  bool alpha, lossless;
};

// Each kind of frame, of a few hundred pixels a side.
constexpr EncodedKind kEveryKind[] = {
    {"lossless RGB", 300, 200, false, true},     {"lossless RGBA", 300, 200, true, true},
    {"lossy RGB", 300, 200, false, false},       {"lossy RGBA (ALPH chunk)", 300, 200, true, false},
    {"lossy, odd size", 257, 129, false, false},
};

std::string encodeKind(const EncodedKind& c) {
  const std::vector<uint8_t> rgba = drawRgba(c.width, c.height);
  return encode(c.alpha ? rgba : dropAlpha(rgba), c.width, c.height, c.alpha, c.lossless);
}

// The reader decodes in pieces into memory it gives back as it goes; the
// rows must be exactly libwebp's, also where memory was given back.
TEST_F(WebpReaderTest, GivesLibwebpsPixelsLaidOnWhite) {
  std::vector<EncodedKind> cases(std::begin(kEveryKind), std::end(kEveryKind));
  cases.insert(cases.end(),
               {
                   {"lossless, one row", 999, 1, true, true},
                   {"lossy, one column", 1, 333, false, false},
                   // Buffers of several huge pages, given back while the decoding goes on.
                   {"lossless RGBA, 1000 x 1000", 1000, 1000, true, true},
                   {"lossy RGB, 1500 x 1000", 1500, 1000, false, false},
               });
  for (const EncodedKind& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> rgba = drawRgba(c.width, c.height);
    const std::string file = encodeKind(c);
    int width = 0, height = 0;
    const std::vector<uint8_t> want = reference(file, &width, &height);
    const testing::Raster got = read(file);
    EXPECT_EQ(got.info.width, c.width);
    EXPECT_EQ(got.info.height, c.height);
    EXPECT_EQ(got.info.orientation, 1);
    EXPECT_TRUE(allRows(got) == want) << "pixels differ from libwebp's";
    if (c.lossless && !c.alpha) {
      EXPECT_TRUE(allRows(got) == dropAlpha(rgba)) << "not lossless";
    }
  }
}

// A frame whose buffer is larger than the decoder budget is decoded in
// bands, each a cropped decoding: the rows are libwebp's all the same, also
// at the seams (a lossy band starts higher and drops its first rows), in
// two bands and in the most there may be; one that would need more is
// refused before anything is decoded.
TEST_F(WebpReaderTest, AFrameBeyondTheBudgetIsDecodedInBandsOrRefused) {
  for (const EncodedKind& c : kEveryKind) {
    const std::string file = encodeKind(c);
    folder_.write("picture.webp", file);
    int width = 0, height = 0;
    const std::vector<uint8_t> want = reference(file, &width, &height);
    const int64_t stride = int64_t(c.width) * (c.alpha ? 4 : 3);
    // What libwebp holds of its own, which the budget must leave room for:
    // a lossless picture whole at four bytes a pixel, a lossy one's alpha
    // plane and its lossless coding; and 16 MB for the program.
    const int64_t pixels = int64_t(c.width) * c.height;
    const int64_t own = c.lossless ? 4 * pixels : c.alpha ? 2 * pixels : 0;
    // The rows of two bands, and of four.
    for (int bands : {2, 4}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(bands) + " bands");
      const int64_t rows = ((c.height + bands - 1) / bands + 1) / 2 * 2;
      gBudget = own + (16 << 20) + rows * stride;
      const testing::Raster got = testing::readWithWarnings(
          [](const char* path, RasterSink& sink) { readWebpWithBudget(path, sink, gBudget); },
          folder_.file("picture.webp"), nullptr);
      EXPECT_EQ(got.info.height, c.height);
      EXPECT_TRUE(allRows(got) == want) << "pixels differ from libwebp's";
    }
    SCOPED_TRACE(std::string(c.name) + ", too many bands");
    gBudget = own + (16 << 20) + c.height / 8 * stride;
    const std::string reason = testing::refusalOfFile(
        [](const char* path, RasterSink& sink) { readWebpWithBudget(path, sink, gBudget); },
        folder_.file("picture.webp"));
    EXPECT_NE(reason.find("needs about"), std::string::npos) << reason;
    // A budget below libwebp's own copy of a lossless picture or alpha plane.
    if (own == 0) continue;
    gBudget = own - 1;
    const std::string below = testing::refusalOfFile(
        [](const char* path, RasterSink& sink) { readWebpWithBudget(path, sink, gBudget); },
        folder_.file("picture.webp"));
    EXPECT_NE(below.find("for libwebp's own copy"), std::string::npos) << below;
  }
}

// A flat picture packs a great many rows into each piece the decoder gets.
TEST_F(WebpReaderTest, AFlatPictureOfManyRowsComesOutWhole) {
  const int width = 1200, height = 1500;
  std::vector<uint8_t> rgb(size_t(width) * height * 3, 200);
  // One red sample changes in every 97th row, 16 rows in all, so that a lost, repeated or
  // misplaced stretch of rows can show up in an otherwise uniform picture.
  for (int y = 0; y < height; y += 97) rgb[size_t(y) * width * 3] = 7;
  const std::string file = encode(rgb, width, height, false, true);
  // The test needs 5.4 million bytes of pixels packed into very little input; if the encoder
  // stopped doing that, the case would no longer test what it is for.
  ASSERT_LT(file.size(), 20000u);
  int w = 0, h = 0;
  EXPECT_TRUE(allRows(read(file)) == reference(file, &w, &h));
}

TEST_F(WebpReaderTest, AnAnimationGivesItsFirstFrameOnTheCanvasAndSaysHowManyAreLeftOut) {
  const int canvasWidth = 40, canvasHeight = 30, width = 20, height = 10;
  const std::vector<uint8_t> rgba = drawRgba(width, height);
  const std::string frameData = payloadOf(encode(rgba, width, height, true, true));
  // Later frames cover the whole canvas, so if one of them were drawn, pixels outside the first
  // frame would change too.
  const std::string other = payloadOf(encode(drawRgba(40, 30), 40, 30, true, true));
  // The background colour is stored as blue, green, red, alpha, so this is opaque green. The pixel
  // check expects white around the frame, which shows that the reader does not use this colour.
  const std::string anim = riffChunk("ANIM", little(0xFF00FF00, 4) + little(0, 2));
  struct Case {
    const char* name;
    int x, y, frames;
    const char* warning;
  };
  // In the last case the frame ends exactly on the canvas edges: 20 + 20 = 40 and 20 + 10 = 30.
  // This must still be accepted.
  const Case cases[] = {
      {"three frames, the first at (6, 4)", 6, 4, 3, "2 later frames are left out"},
      {"two frames, the first in the corner", 0, 0, 2, "1 later frame is left out"},
      {"one frame at the far corner", 20, 20, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string chunks = vp8x(kAnimationFlag | kAlphaFlag, canvasWidth, canvasHeight) + anim +
                         frame(c.x, c.y, width, height, frameData);
    for (int i = 1; i < c.frames; ++i) chunks += frame(0, 0, 40, 30, other);
    std::string warnings;
    const testing::Raster got = read(riffFile(chunks), &warnings);
    // These stop the test on a wrong size, because the loops below index the rows by the canvas
    // size.
    ASSERT_EQ(got.info.width, canvasWidth);
    ASSERT_EQ(got.info.height, canvasHeight);
    for (int y = 0; y < canvasHeight; ++y) {
      for (int x = 0; x < canvasWidth; ++x) {
        const bool inside = x >= c.x && x < c.x + width && y >= c.y && y < c.y + height;
        const uint8_t* p = &rgba[(size_t(y - c.y) * width + size_t(x - c.x)) * 4];
        for (int k = 0; k < 3; ++k) {
          // The drawing serves as reference because the frame is lossless. The encoder may alter
          // colours under clear pixels, but over gives 255 there for any colour.
          const uint8_t want = inside ? over(p[k], p[3]) : 255;
          ASSERT_EQ(got.rows[size_t(y)][size_t(3 * x + k)], want) << x << ", " << y;
        }
      }
    }
    // An empty string is found in any text, so a case without a warning needs its own comparison.
    if (*c.warning == '\0') {
      EXPECT_EQ(warnings, "");
    } else {
      EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
    }
  }
}

TEST_F(WebpReaderTest, ReportsTheExifOrientation) {
  const std::vector<uint8_t> rgb = dropAlpha(drawRgba(16, 9));
  const std::string image = payloadOf(encode(rgb, 16, 9, false, true));
  struct Case {
    const char* name;
    std::string exif;
    int orientation;
    const char* warning;
  };
  // Values outside 1 to 8 mean nothing in EXIF, so 0 falls back to 1 with a warning. A chunk that
  // is no TIFF structure also gives 1. The length beside "Exif\0\0" keeps its two zero bytes in
  // the string.
  const Case cases[] = {
      {"TIFF structure", exifBlock(6), 6, ""},
      {"behind an Exif mark", std::string("Exif\0\0", 6) + exifBlock(8), 8, ""},
      {"value 0", exifBlock(0), 1, "orientation ignored"},
      {"not EXIF at all", "garbage bytes", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string warnings;
    const testing::Raster got =
        read(riffFile(vp8x(kExifFlag, 16, 9) + image + riffChunk("EXIF", c.exif)), &warnings);
    EXPECT_EQ(got.info.orientation, c.orientation);
    // The orientation is reported, not applied: even with 6, a quarter turn, the rows stay in
    // stored order, 16 wide and 9 high.
    EXPECT_TRUE(allRows(got) == rgb);
    if (*c.warning != '\0') {
      EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
    }
  }
}

TEST_F(WebpReaderTest, RefusesFilesThatLoseOrHaveNoPicture) {
  const std::vector<uint8_t> rgba = drawRgba(120, 80);
  const std::string lossy = encode(dropAlpha(rgba), 120, 80, false, false);
  const std::string lossless = encode(rgba, 120, 80, true, true);
  std::string corrupt = lossless;
  for (size_t i = 40; i < corrupt.size(); i += 3) corrupt[i] = char(corrupt[i] ^ 0x5A);
  const std::string image = payloadOf(lossless);
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"empty", "", "not a WebP file"},
      {"not a WebP", "\x89PNG\r\n\x1a\n and more", "not a WebP file"},
      {"RIFF of another kind", "RIFF\x10\0\0\0WAVEfmt and so on", "not a WebP file"},
      {"cut inside the header", lossy.substr(0, 20), ""},
      {"lossy, cut in the middle", lossy.substr(0, lossy.size() / 2), "ends inside"},
      {"lossless, cut in the middle", lossless.substr(0, lossless.size() / 2), "ends inside"},
      // The decoder itself would read the missing bytes as zeros.
      {"lossy, cut two bytes short", lossy.substr(0, lossy.size() - 2), "ends inside"},
      {"lossless data corrupt", corrupt, ""},
      {"canvas of 16 million x 16 million",
       riffFile(vp8x(kAnimationFlag, 1 << 24, 1 << 24) + frame(0, 0, 120, 80, image)),
       "400 million"},
      {"cut inside the EXIF chunk",
       riffFile(vp8x(kExifFlag, 120, 80) + image + riffChunk("EXIF", exifBlock(6)))
           .substr(0, 12 + 18 + image.size() + 8 + 10),
       "ends inside its EXIF chunk"},
      {"cut before the EXIF chunk",
       [&] {
         std::string whole =
             riffFile(vp8x(kExifFlag, 120, 80) + image + riffChunk("EXIF", exifBlock(6)));
         return whole.substr(0, 12 + 18 + image.size());
       }(),
       "ends before its EXIF chunk"},
      {"EXIF announced, none there", riffFile(vp8x(kExifFlag, 120, 80) + image),
       "holds no EXIF chunk"},
      {"first frame of another size than its ANMF header",
       riffFile(vp8x(kAnimationFlag, 200, 100) + riffChunk("ANIM", std::string(6, '\0')) +
                frame(0, 0, 130, 90, image)),
       "its first frame is 120 x 80 pixels, its frame header (ANMF) gives 130 x 90"},
      {"frame beyond the canvas",
       riffFile(vp8x(kAnimationFlag, 100, 80) + riffChunk("ANIM", std::string(6, '\0')) +
                frame(10, 0, 120, 80, image)),
       ""},
      {"extended file without a picture", riffFile(vp8x(0, 120, 80)), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string reason = refusal(c.bytes);
    EXPECT_NE(reason, "");
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
  }
  EXPECT_NE(refusalOf(folder_.file("absent.webp")).find("cannot open"), std::string::npos);
}

// An animation cut after its first frame loses nothing of what is
// converted, and says that the rest is lost.
TEST_F(WebpReaderTest, AnAnimationCutAfterItsFirstFrameWarns) {
  const std::string image = payloadOf(encode(drawRgba(20, 10), 20, 10, true, true));
  const std::string first = vp8x(kAnimationFlag | kAlphaFlag, 20, 10) +
                            riffChunk("ANIM", std::string(6, '\0')) + frame(0, 0, 20, 10, image);
  const std::string whole = riffFile(first + frame(0, 0, 20, 10, image));
  std::string warnings;
  const testing::Raster got = read(whole.substr(0, 12 + first.size() + 10), &warnings);
  EXPECT_EQ(got.info.width, 20);
  EXPECT_NE(warnings.find("its first frame is whole, what followed it is lost"), std::string::npos)
      << warnings;
}

TEST_F(WebpReaderTest, BytesAfterTheWebpDataOnlyWarn) {
  const std::vector<uint8_t> rgb = dropAlpha(drawRgba(30, 20));
  std::string warnings;
  // The RIFF size still describes the file without the added text, which is how the 8 letters of
  // "trailing" can be told from picture data.
  const testing::Raster got = read(encode(rgb, 30, 20, false, true) + "trailing", &warnings);
  EXPECT_TRUE(allRows(got) == rgb);
  EXPECT_NE(warnings.find("8 bytes after the end"), std::string::npos) << warnings;
}

// The file with the size in its VP8L (lossless) or VP8 (lossy) header
// changed; the RIFF and chunk sizes stay right.
std::string withBitstreamSize(std::string file, int width, int height) {
  // Holds only for files whose first chunk is the image itself, as encode makes them here; with a
  // VP8X chunk in front, these offsets would hit other fields.
  const size_t data = 20;  // behind "RIFF", size, "WEBP", chunk name and size
  if (file.compare(12, 4, "VP8L") == 0) {
    // Signature byte, then 14 bits of width - 1 and 14 of height - 1.
    uint32_t bits = uint32_t(uint8_t(file[data + 1])) | uint32_t(uint8_t(file[data + 2])) << 8 |
                    uint32_t(uint8_t(file[data + 3])) << 16 |
                    uint32_t(uint8_t(file[data + 4])) << 24;
    // The top four bits, the alpha mark and the version, are kept. Both sides must be from 1 to
    // 16384, or they spill into neighbouring bits. For 16383 x 16383 the low 28 bits become
    // 0FFFBFFE.
    bits = (bits & 0xF0000000u) | uint32_t(width - 1) | uint32_t(height - 1) << 14;
    for (int i = 0; i < 4; ++i) file[data + 1 + size_t(i)] = char(bits >> (8 * i) & 0xFF);
  } else {
    // Frame tag (3), start code (3), then 16-bit width and height.
    file[data + 6] = char(width & 0xFF), file[data + 7] = char(width >> 8 & 0x3F);
    // Unlike the lossless header, this one stores the side itself, not less one: 16383 becomes FF
    // 3F. The mask clears the top two bits, which hold a scaling hint.
    file[data + 8] = char(height & 0xFF), file[data + 9] = char(height >> 8 & 0x3F);
  }
  return file;
}

// A tiny file that claims a huge picture costs the converter nothing much:
// refused from its header, or when the memory for it is not there, within
// a few megabytes; never a hang.
TEST(WebpConverterTest, HugeClaimsInSmallFilesAreRefusedWithinBounds) {
  if (!testing::kAddressSpaceLimitsWork) {
    GTEST_SKIP() << "an address-space limit cannot apply to a sanitizer build";
  }
  TempFolder folder;
  const std::vector<uint8_t> rgba = drawRgba(64, 64);
  const std::string lossless = encode(rgba, 64, 64, true, true);
  const std::string lossy = encode(dropAlpha(rgba), 64, 64, false, false);
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  // 16383 x 16383 is about 268 million pixels, under the 400 million that the first case's message
  // names, so these two may fail at a later point and any reason is accepted.
  const Case cases[] = {
      {"extended canvas of 16 million x 16 million",
       riffFile(vp8x(0, 1 << 24, 1 << 24) + payloadOf(lossless)), "400 million"},
      {"lossless 16383 x 16383", withBitstreamSize(lossless, 16383, 16383), ""},
      {"lossy 16383 x 16383", withBitstreamSize(lossy, 16383, 16383), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder.write("huge.webp", c.bytes);
    const testing::RunResult r =
        testing::runConverterBounded(testing::binFolder() + "/WEBP_ZUNO.EXE",
                                     folder.file("huge.webp"), folder.file("out.knp"), 16 << 20);
    EXPECT_TRUE(testing::isCleanRefusal(r, "WEBP_ZUNO.EXE", folder.file("huge.webp")));
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    // A refusal must not leave an output file behind, not even a partial one.
    EXPECT_FALSE(folder.exists("out.knp"));
  }
  // The counter-check: an ordinary picture converts under the same bound, so the refusals above
  // come from the claimed sizes and not from a limit too tight for the program to run.
  folder.write("normal.webp", lossy);
  const testing::RunResult r =
      testing::runConverterBounded(testing::binFolder() + "/WEBP_ZUNO.EXE",
                                   folder.file("normal.webp"), folder.file("out.knp"), 16 << 20);
  EXPECT_EQ(r.exitCode, 0) << testing::describe(r);
}

}  // namespace
}  // namespace kantero::convert
