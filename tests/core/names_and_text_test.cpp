// File names (extensions, companion files, picture formats) and the DOS text
// reader of the size, dither and density files.
#include <cstring>
#include <string>

#include "app/formats.h"
#include "common/state.h"
#include "gtest/gtest.h"
#include "source/companion_name.h"
#include "source/dos_text.h"
#include "support/temp_folder.h"

namespace kantero {
namespace {

TEST(CompanionName, ReplacesTheLastExtension) {
  struct {
    const char* name;
    const char* derived;
  } cases[] = {
      {"PIC.Q0", "PIC.fal"},
      {"A:\\PHOTO\\CAT.RGB", "A:\\PHOTO\\CAT.fal"},
      {"CAT.OLD.Q0", "CAT.OLD.fal"},
      {"A:\\V1.0\\CAT", "A:\\V1.0\\CAT.fal"},
      {"CAT", "CAT.fal"},
      {"photos.d/cat", "photos.d/cat.fal"},
      {"./cat.q0", "./cat.fal"},
      {"C:CAT.X", "C:CAT.fal"},
  };
  for (const auto& c : cases) {
    clearState();
    std::strcpy(state.run.fileName, c.name);
    EXPECT_STREQ(companionName(".fal"), c.derived) << c.name;
  }
}

TEST(CompanionName, TheLongestNameFits) {
  clearState();
  std::string name(kPathLimit, 'a');
  name += ".Q0";
  std::strcpy(state.run.fileName, name.c_str());
  std::string derived = companionName(".fal");
  EXPECT_EQ(derived, std::string(kPathLimit, 'a') + ".fal");
}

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
    if (c.converter == nullptr) {
      EXPECT_EQ(format, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(format, nullptr) << c.name;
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

class DosTextTest : public ::testing::Test {
 protected:
  kantero::testing::TempFolder folder;
  DosText text;
  void openWith(const std::string& bytes) {
    folder.write("t.txt", bytes);
    ASSERT_TRUE(text.open(folder.file("t.txt").c_str()));
  }
};

TEST_F(DosTextTest, LinesEndAtLfOrCrLfAndCtrlZEndsTheFile) {
  openWith("one\r\ntwo\nthr\ree\x1Ahidden\n");
  char line[128];
  ASSERT_TRUE(text.readLine(line, sizeof line));
  EXPECT_STREQ(line, "one\n");
  ASSERT_TRUE(text.readLine(line, sizeof line));
  EXPECT_STREQ(line, "two\n");
  ASSERT_TRUE(text.readLine(line, sizeof line));
  EXPECT_STREQ(line, "thr\ree");
  EXPECT_FALSE(text.readLine(line, sizeof line));
}

TEST_F(DosTextTest, ALongLineIsReadIn127BytePieces) {
  openWith(std::string(130, 'x') + "\n640 480\n");
  char line[128];
  ASSERT_TRUE(text.readLine(line, sizeof line));
  EXPECT_EQ(std::strlen(line), 127u);
  ASSERT_TRUE(text.readLine(line, sizeof line));
  EXPECT_STREQ(line, "xxx\n");
}

TEST_F(DosTextTest, NumbersScanAsPercentD) {
  openWith("  12\t-3\r\n+7 0042 99999999999 5x 6");
  int32_t v = 0;
  for (int32_t want : {12, -3, 7, 42, kScanBound, 5}) {
    ASSERT_TRUE(text.scanNumber(&v));
    EXPECT_EQ(v, want);
  }
  EXPECT_FALSE(text.scanNumber(&v));  // stops at the x
}

TEST(ScanNumber, FromAString) {
  struct {
    const char* text;
    bool ok;
    int32_t value;
    const char* rest;
  } cases[] = {
      {"640 480", true, 640, " 480"}, {"  -5,", true, -5, ","}, {"12abc", true, 12, "abc"},
      {"abc", false, 0, "abc"},       {"", false, 0, ""},       {"-", false, 0, ""},
      {"+ 5", false, 0, " 5"},
  };
  for (const auto& c : cases) {
    const char* cursor = c.text;
    int32_t v = 0;
    EXPECT_EQ(scanNumber(&cursor, &v), c.ok) << c.text;
    if (c.ok) EXPECT_EQ(v, c.value) << c.text;
    EXPECT_STREQ(cursor, c.rest) << c.text;
  }
}

}  // namespace
}  // namespace kantero
