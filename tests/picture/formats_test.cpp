// SPDX-License-Identifier: Apache-2.0
// The picture formats kantero tells apart by the file name's extension.
#include "picture/formats.h"

#include <string>

#include "gtest/gtest.h"

namespace kantero {
namespace {

// Letter case in the extension makes no difference, and a dot in a folder's name, before either
// kind of slash, does not start one: "C:\DIR.X\PIC" is raw like "PIC". A bare final dot is
// refused, though, as is "PIC.Q01" beside the accepted "PIC.Q0".
TEST(FormatOfFileName, ByExtension) {
  struct {
    const char* name;
    const char* converter;  // "raw", "knp", a converter program, or nullptr: refused
  } cases[] = {
      {"PIC", "raw"},
      {"PIC.Q0", "raw"},
      {"pic.rgb", "raw"},
      {"C:\\DIR.X\\PIC", "raw"},
      {"dir.x/PIC", "raw"},
      {"PIC.KNP", "knp"},
      {"PIC.Jpg", "JPG_ZUNO.EXE"},
      {"PIC.JPEG", "JPG_ZUNO.EXE"},
      {"photo.jpe", "JPG_ZUNO.EXE"},
      {"a.tif", "TIF_ZUNO.EXE"},
      {"scan.TIFF", "TIF_ZUNO.EXE"},
      {"a.BMP", "BMP_ZUNO.EXE"},
      {"a.gif", "GIF_ZUNO.EXE"},
      {"a.mag", "MAG_ZUNO.EXE"},
      {"a.Pi", "PI_ZUNO.EXE"},
      {"shot.png", "PNG_ZUNO.EXE"},
      {"page.WebP", "WEBP_ZUNO.EXE"},
      {"IMG_0001.HEIC", "HEIF_ZUNO.EXE"},
      {"a.heif", "HEIF_ZUNO.EXE"},
      {"a.avif", "HEIF_ZUNO.EXE"},
      {"PIC.", nullptr},
      {"PIC.Q01", nullptr},
      {"PIC.JPGX", nullptr},
      {"PIC.webm", nullptr},
  };
  for (const auto& c : cases) {
    const PictureFormat* format = formatOfFileName(c.name);
    // A refused name has to leave the loop here, since a std::string cannot be built from the null
    // converter below.
    if (c.converter == nullptr) {
      EXPECT_EQ(format, nullptr) << c.name;
      continue;
    }
    // Fatal, unlike the other checks, because format is dereferenced below; the cases after a
    // failing one do not run.
    ASSERT_NE(format, nullptr) << c.name;
    // As a std::string, == compares the characters and not the pointers.
    std::string expected = c.converter;
    if (expected == "raw") {
      EXPECT_EQ(format->kind, InputKind::kRawRgb) << c.name;
    } else if (expected == "knp") {
      EXPECT_EQ(format->kind, InputKind::kKnp) << c.name;
    } else {
      EXPECT_EQ(format->kind, InputKind::kConverted) << c.name;
      EXPECT_STREQ(format->converterProgram, c.converter) << c.name;
    }
  }
}

}  // namespace
}  // namespace kantero
