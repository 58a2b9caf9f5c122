// SPDX-License-Identifier: Apache-2.0
// The formats a file's first bytes announce: on the real sample pictures of
// every format that has them, on the first bytes of the formats read by the
// newer converters, and on look-alikes that are no picture.
#include "convert/signature.h"

#include <cstdint>
#include <string>

#include "gtest/gtest.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace kantero::convert {
namespace {

const char* formatOf(const std::string& bytes) {
  const std::string head = bytes.substr(0, kSignatureBytes);
  return formatOfSignature(reinterpret_cast<const uint8_t*>(head.data()), head.size());
}

std::string shown(const char* format) { return format == nullptr ? "(none)" : format; }

TEST(Signature, NamesTheFormatOfEverySamplePicture) {
  struct Case {
    const char* sample;
    const char* format;
  };
  const Case cases[] = {
      {"jpeg/libjpeg-turbo/testorig.jpg", "JPEG"},
      {"jpeg/libjpeg-turbo/testimgari.jpg", "JPEG"},
      {"tiff/libtiff/palette-1c-8b.tiff", "TIFF"},  // big-endian
      {"tiff/pillow/hopper_lzw.tif", "TIFF"},       // little-endian
      {"bmp/bmpsuite/g/pal8.bmp", "BMP"},
      {"bmp/bmpsuite/g/pal8os2.bmp", "BMP"},  // the 12-byte OS/2 header
      {"bmp/bmpsuite/g/pal8v5.bmp", "BMP"},
      {"gif/giflib/treescap-interlaced.gif", "GIF"},
      {"mag/synth_example_8x3.mag", "MAG"},
      {"mag/pc98src_lsp_title.mag", "MAG"},
      {"pi/synth_example_4x2.pi", "PI"},
      {"pi/synth_xv_16c_640x200_aspect2to1_ext.pi", "PI"},
      {"png/pngsuite/basn0g01.png", "PNG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sample);
    const std::string bytes = testing::readFile(testing::samplesFolder() + "/" + c.sample);
    EXPECT_EQ(shown(formatOf(bytes)), c.format);
  }
}

TEST(Signature, NamesTheNewerFormatsAndNothingThatOnlyLooksLikeAPicture) {
  auto box = [](const char* brand) {
    return std::string(
               "\0\0\0\x1C"
               "ftyp",
               8) +
           brand;
  };
  std::string bmpHeader = "BM" + std::string(12, '\0') + std::string("\x28\0\0\0", 4);
  struct Case {
    const char* name;
    std::string bytes;
    const char* format;  // nullptr: none
  };
  const Case cases[] = {
      {"WebP", std::string("RIFF\x24\0\0\0WEBPVP8 ", 16), "WebP"},
      {"HEIC", box("heic") + "mif1heic", "HEIF"},
      {"HEIF of the general brand", box("mif1"), "HEIF"},
      {"AVIF", box("avif") + "mif1miaf", "AVIF"},
      {"AVIF sequence", box("avis"), "AVIF"},
      {"KNP picture", std::string("ZORVIK\x02\0\x01\0\x08\0\x10\x20", 14), "KNP"},
      {"BigTIFF", std::string("II+\0\x08\0\0\0", 8), "TIFF"},
      {"BMP with a Windows 3 header", bmpHeader, "BMP"},
      {"JPEG cut after its signature", "\xFF\xD8\xFF", "JPEG"},
      {"empty", "", nullptr},
      {"text that starts with BM", "BMW and other cars, a list\n", nullptr},
      {"text that starts with Pi", "Pi is 3.14159, roughly\n", nullptr},
      {"a WAVE sound", std::string("RIFF\x24\0\0\0WAVEfmt ", 16), nullptr},
      {"an MP4 film", box("mp42") + "isomavc1", nullptr},
      {"two bytes of JPEG", "\xFF\xD8", nullptr},
      {"the older MAKI01 format", "MAKI01A PC98", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shown(formatOf(c.bytes)), shown(c.format));
  }
}

TEST(Signature, EachConverterReadsItsOwnFormatOnly) {
  struct Case {
    const char* program;
    const char* format;
    bool reads;
  };
  const Case cases[] = {
      {"JPG_ZUNO.EXE", "JPEG", true},   {"JPG_ZUNO.EXE", "PNG", false},
      {"TIF_ZUNO.EXE", "TIFF", true},   {"BMP_ZUNO.EXE", "BMP", true},
      {"GIF_ZUNO.EXE", "GIF", true},    {"MAG_ZUNO.EXE", "MAG", true},
      {"PI_ZUNO.EXE", "PI", true},      {"PI_ZUNO.EXE", "MAG", false},
      {"PNG_ZUNO.EXE", "PNG", true},    {"WEBP_ZUNO.EXE", "WebP", true},
      {"HEIF_ZUNO.EXE", "HEIF", true},  {"HEIF_ZUNO.EXE", "AVIF", true},
      {"HEIF_ZUNO.EXE", "JPEG", false}, {"FAKE_ZUNO", "KNP", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(programReadsFormat(c.program, c.format), c.reads) << c.program << " " << c.format;
  }
}

}  // namespace
}  // namespace kantero::convert
