// SPDX-License-Identifier: Apache-2.0
// Pages written as PNG and read back with libpng: the header, every pixel,
// the paper around the page, and the failures.
#include "page_png.h"

#include <png.h>
#include <sys/stat.h>

#include <string>

#include "gtest/gtest.h"
#include "png_picture.h"
#include "stream_bytes.h"
#include "support/temp_folder.h"

namespace kantero::view {
namespace {

using testing::data;
using testing::eject;
using testing::line;
using testing::offsetX;
using testing::offsetY;
using testing::packBitsMode;
using testing::reset;

// A page 21 dots wide with rows off the byte grid, blank rows and a full row.
Page samplePage() {
  testing::Collected got = testing::collect(
      reset() + offsetY(1) + offsetX(5) + data({0xFF, 0x81}) + line() + packBitsMode() +
      data({0xFF, 0xA5}) + line() + line() + offsetX(13) + data({0x00, 0xFF}) + line() + eject());
  EXPECT_FALSE(got.summary.error);
  EXPECT_EQ(got.pages.size(), 1u);
  return got.pages.empty() ? Page() : got.pages[0];
}

struct SizeCase {
  const char* name;
  int32_t width;  // 0: the page's own
  int32_t height;
};

class PngSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(PngSize, PixelsAreThePageOnWhitePaper) {
  const SizeCase& c = GetParam();
  Page page = samplePage();
  ASSERT_EQ(page.width(), 21);
  ASSERT_EQ(page.height(), 5);
  int32_t width = c.width != 0 ? c.width : page.width();
  int32_t height = c.height != 0 ? c.height : page.height();
  kantero::testing::TempFolder folder;
  std::string path = folder.file("page.png");
  ASSERT_EQ(writePagePng(page, width, height, path), "");

  testing::PngPicture png = testing::readPng(path);
  ASSERT_TRUE(png.read);
  EXPECT_EQ(png.width, static_cast<uint32_t>(width));
  EXPECT_EQ(png.height, static_cast<uint32_t>(height));
  EXPECT_EQ(png.bitDepth, 1);
  EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_GRAY);
  EXPECT_EQ(png.interlace, PNG_INTERLACE_NONE);
  int64_t black = 0;
  for (uint32_t y = 0; y < png.height; ++y) {
    for (uint32_t x = 0; x < png.width; ++x) {
      ASSERT_LE(png.pixels[y * png.width + x], 1);
      EXPECT_EQ(png.black(x, y), page.dot(static_cast<int32_t>(x), static_cast<int32_t>(y)))
          << "pixel " << x << ", " << y;
      black += png.black(x, y);
    }
  }
  if (width >= page.width() && height >= page.height()) {
    EXPECT_EQ(black, page.inkedDots());
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, PngSize,
                         ::testing::Values(SizeCase{"AsThePage", 0, 0},
                                           SizeCase{"PaddedToAPaper", 1100, 1300},
                                           SizeCase{"PaddedByLessThanAByte", 23, 6},
                                           SizeCase{"CutToTheFirstDots", 9, 3}),
                         [](const ::testing::TestParamInfo<SizeCase>& param) {
                           return std::string(param.param.name);
                         });

TEST(PagePng, EmptyPageIsOneWhiteDot) {
  testing::Collected got = testing::collect(reset() + eject());
  ASSERT_EQ(got.pages.size(), 1u);
  kantero::testing::TempFolder folder;
  ASSERT_EQ(writePagePng(got.pages[0], 1, 1, folder.file("blank.png")), "");
  testing::PngPicture png = testing::readPng(folder.file("blank.png"));
  ASSERT_TRUE(png.read);
  EXPECT_EQ(png.width, 1u);
  EXPECT_EQ(png.height, 1u);
  EXPECT_FALSE(png.black(0, 0));
}

TEST(PagePng, ReplacesAnOlderFile) {
  kantero::testing::TempFolder folder;
  folder.write("page.png", std::string(100000, 'x'));
  ASSERT_EQ(writePagePng(samplePage(), 21, 5, folder.file("page.png")), "");
  EXPECT_TRUE(testing::readPng(folder.file("page.png")).read);
}

struct FailureCase {
  const char* name;
  const char* file;  // inside the test's folder unless absolute
  int32_t width;
  int32_t height;
  const char* reason;
};

class PngFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(PngFailure, SaysWhyAndLeavesNoFile) {
  const FailureCase& c = GetParam();
  kantero::testing::TempFolder folder;
  std::string path = c.file[0] == '/' ? c.file : folder.file(c.file);
  std::string reason = writePagePng(samplePage(), c.width, c.height, path);
  EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
  struct stat status;
  if (c.file[0] == '/') {
    ASSERT_EQ(stat(path.c_str(), &status), 0) << "a device is never removed";
    EXPECT_TRUE(S_ISCHR(status.st_mode));
  } else {
    EXPECT_NE(stat(path.c_str(), &status), 0) << "no file is left at " << path;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, PngFailure,
    ::testing::Values(FailureCase{"MissingFolder", "no/such/folder/page.png", 21, 5,
                                  "cannot create the file: No such file or directory"},
                      FailureCase{"FullDisk", "/dev/full", 21, 5,
                                  "cannot write the file: No space left on device"},
                      FailureCase{"NoWidth", "page.png", 0, 5, "outside 1 x 1"},
                      FailureCase{"TooTall", "page.png", 21, kMaxPictureHeight + 1,
                                  "outside 1 x 1"}),
    [](const ::testing::TestParamInfo<FailureCase>& param) {
      return std::string(param.param.name);
    });

}  // namespace
}  // namespace kantero::view
