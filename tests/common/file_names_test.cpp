// SPDX-License-Identifier: Apache-2.0
// File names (extensions, companion files) and the DOS text reader of the
// size, dither and density files.
#include "common/file_names.h"

#include <cstring>
#include <string>

#include "common/dos_text.h"
#include "gtest/gtest.h"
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
  for (const auto& c : cases) EXPECT_EQ(companionName(c.name, ".fal"), c.derived) << c.name;
}

TEST(CompanionName, TheLongestNameFits) {
  std::string name(kPathLimit, 'a');
  EXPECT_EQ(companionName(name + ".Q0", ".fal"), std::string(kPathLimit, 'a') + ".fal");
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
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
    EXPECT_STREQ(cursor, c.rest) << c.text;
  }
}

}  // namespace
}  // namespace kantero
