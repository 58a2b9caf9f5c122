// SPDX-License-Identifier: Apache-2.0
// Which picture format a document is: its MIME type, as CUPS and
// kantero.types name them, picks the converter; without a type the file
// name's extension does, and only for a picture that is converted (a KNP
// or raw RGB file is no document a spooler hands on).
#include "filter/picture_types.h"

#include <string>

#include "filter/picture_job.h"
#include "gtest/gtest.h"
#include "picture/formats.h"

namespace kantero {
namespace {

TEST(PictureTypes, EachTypeIsGivenToItsConverterWhateverItsCase) {
  // Typed from CUPS's MIME names and kantero.types, with the converter
  // of each format as the converter list names it.
  struct Row {
    const char* mimeType;
    const char* converter;
  };
  const Row rows[] = {
      {"image/jpeg", "JPG_ZUNO.EXE"},     {"image/png", "PNG_ZUNO.EXE"},
      {"image/tiff", "TIF_ZUNO.EXE"},     {"image/gif", "GIF_ZUNO.EXE"},
      {"image/x-bitmap", "BMP_ZUNO.EXE"}, {"image/webp", "WEBP_ZUNO.EXE"},
      {"image/heic", "HEIF_ZUNO.EXE"},    {"image/heif", "HEIF_ZUNO.EXE"},
      {"image/avif", "HEIF_ZUNO.EXE"},    {"image/x-mag", "MAG_ZUNO.EXE"},
      {"image/x-pi", "PI_ZUNO.EXE"},      {"IMAGE/JPEG", "JPG_ZUNO.EXE"},
      {"Image/X-Bitmap", "BMP_ZUNO.EXE"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mimeType);
    const PictureFormat* format = formatOfDocument(row.mimeType, "document.KNP");
    ASSERT_NE(format, nullptr);
    EXPECT_STREQ(format->converterProgram, row.converter);
  }
  EXPECT_EQ(pictureTypes().size(), 11u);
  for (const char* unknown : {"image/x-portable-pixmap", "application/pdf", "image/jpe", ""}) {
    SCOPED_TRACE(unknown);
    EXPECT_EQ(extensionOfPictureType(unknown), nullptr);
  }
  // A type that is none of kantero's is refused, whatever the file's name.
  EXPECT_EQ(formatOfDocument("image/x-portable-pixmap", "photo.jpg"), nullptr);
}

TEST(PictureTypes, WithoutATypeTheNameOfAConvertedPictureDecides) {
  struct Row {
    const char* fileName;
    const char* converter;  // nullptr: refused
  };
  const Row rows[] = {
      {"photo.jpg", "JPG_ZUNO.EXE"}, {"PHOTO.WEBP", "WEBP_ZUNO.EXE"}, {"scan.tiff", "TIF_ZUNO.EXE"},
      {"picture.KNP", nullptr},      {"picture.rgb", nullptr},        {"picture.Q0", nullptr},
      {"notes.txt", nullptr},        {"no-extension", nullptr},
  };
  for (const char* contentType : {static_cast<const char*>(nullptr), ""}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.fileName) + (contentType == nullptr ? ", no type" : ", ''"));
      const PictureFormat* format = formatOfDocument(contentType, row.fileName);
      if (row.converter == nullptr) {
        EXPECT_EQ(format, nullptr);
      } else {
        ASSERT_NE(format, nullptr);
        EXPECT_STREQ(format->converterProgram, row.converter);
      }
    }
  }
  EXPECT_EQ(formatOfDocument(nullptr, nullptr), nullptr);
}

}  // namespace
}  // namespace kantero
