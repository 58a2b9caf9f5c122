// SPDX-License-Identifier: Apache-2.0
// The picture formats the application takes, by MIME type and by their
// first bytes.
#include "ipp/picture_types.h"

#include <gtest/gtest.h>

#include <string>

namespace kantero {
namespace {

// Every typeOfDocument call below passes this as its third argument, and it is also the answer
// expected for the row that begins with ESC @ ESC _ M.
constexpr const char* kStream = "application/vnd.kantero-stream";

TEST(PictureTypes, EveryTypeIsAFormatWithItsConverter) {
  const struct {
    const char* type;
    const char* converter;
  } cases[] = {
      {"image/jpeg", "JPG_ZUNO.EXE"},  {"image/png", "PNG_ZUNO.EXE"},
      {"image/tiff", "TIF_ZUNO.EXE"},  {"image/bmp", "BMP_ZUNO.EXE"},
      {"image/gif", "GIF_ZUNO.EXE"},   {"image/webp", "WEBP_ZUNO.EXE"},
      {"image/heic", "HEIF_ZUNO.EXE"}, {"image/heif", "HEIF_ZUNO.EXE"},
      {"image/avif", "HEIF_ZUNO.EXE"}, {"image/x-mag", "MAG_ZUNO.EXE"},
      {"image/x-pi", "PI_ZUNO.EXE"},   {"IMAGE/JPEG", "JPG_ZUNO.EXE"},
  };
  for (const auto& c : cases) {
    // The lookup ignores case: IMAGE/JPEG in the last row must find the same converter as
    // image/jpeg.
    const PictureFormat* format = pictureFormatOf(c.type);
    ASSERT_NE(format, nullptr) << c.type;
    EXPECT_EQ(format->kind, InputKind::kConverted);
    EXPECT_STREQ(format->converterProgram, c.converter);
  }
  // Twelve rows stand above but the last only respells the first, so eleven types remain. A new
  // type needs both a row and a higher count here.
  EXPECT_EQ(pictureTypes().size(), 11u);
  for (const char* none : {"image/pwg-raster", "application/pdf", "text/plain", ""}) {
    EXPECT_EQ(pictureFormatOf(none), nullptr) << none;
  }
  EXPECT_EQ(pictureFormatOf(nullptr), nullptr);
}

TEST(TypeOfDocument, KnowsEachFormatByItsFirstBytes) {
  const struct {
    // Signatures with a NUL inside are built with an explicit length, since a plain literal would
    // end at the first NUL. The ftyp literals are split in two because \x18 followed by f would be
    // read as one longer hex escape. In those rows the four letters after ftyp alone decide
    // between heic, heif and avif.
    std::string bytes;
    const char* type;
  } cases[] = {
      {"\xFF\xD8\xFF\xE0", "image/jpeg"},
      {"\x89PNG\r\n\x1A\n....", "image/png"},
      {std::string("II*\0", 4), "image/tiff"},
      {std::string("MM\0*", 4), "image/tiff"},
      {std::string("II+\0", 4), "image/tiff"},
      {"GIF89a", "image/gif"},
      {"GIF87a", "image/gif"},
      {"BM\x36\x00", "image/bmp"},
      {std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "image/webp"},
      {std::string("\0\0\0\x18"
                   "ftypheic",
                   12),
       "image/heic"},
      {std::string("\0\0\0\x18"
                   "ftypmif1",
                   12),
       "image/heif"},
      {std::string("\0\0\0\x1C"
                   "ftypavif",
                   12),
       "image/avif"},
      {"MAKI02  ", "image/x-mag"},
      {"Pi\x1A\0", "image/x-pi"},
      {"\x1B@\x1B_M\x02", kStream},
  };
  for (const auto& c : cases) {
    const auto* header = reinterpret_cast<const unsigned char*>(c.bytes.data());
    const char* got = typeOfDocument(header, c.bytes.size(), kStream);
    ASSERT_NE(got, nullptr) << c.type;
    EXPECT_STREQ(got, c.type);
  }
  // Near misses count too: a RIFF file holding WAVE is no webp, and a lone FF is too short for a
  // JPEG.
  for (const std::string& none :
       {std::string("%PDF-1.7"), std::string("RaS2"), std::string("RIFF\x10\0\0\0WAVE", 12),
        std::string("\xFF"), std::string("")}) {
    EXPECT_EQ(
        typeOfDocument(reinterpret_cast<const unsigned char*>(none.data()), none.size(), kStream),
        nullptr)
        << none;
  }
}

}  // namespace
}  // namespace kantero
