// SPDX-License-Identifier: Apache-2.0
// The bounds every reader keeps (convert/limits.h): which picture sizes a
// header may claim, and how much the decoder may hold for a file.
#include "convert/limits.h"

#include <cstdint>
#include <string>

#include "convert/raster.h"
#include "gtest/gtest.h"

namespace kantero::convert {
namespace {

TEST(Limits, PictureSizesUpToTheBoundsPassAndLargerOnesAreRefusedWithTheBoundNamed) {
  struct Case {
    int64_t width;
    int64_t height;
    const char* refusal;  // nullptr: passes
  };
  const Case cases[] = {
      {1, 1, nullptr},
      {20000, 20000, nullptr},  // 400 million pixels exactly
      {20000, 20001, "larger than 400 million pixels"},
      {1, 1048576, nullptr},  // the longest side
      {1048576, 381, nullptr},
      {1, 1048577, "1 x 1048577 pixels has a side longer than 1048576 pixels"},
      {1048577, 1, "side longer than 1048576"},
      {1, 400000000, "side longer than 1048576"},
      // The pixel count is checked first, so that a huge header of any shape
      // is refused as too large.
      {3000000, 2000000, "larger than 400 million pixels"},
      {int64_t{1} << 31, int64_t{1} << 31, "larger than 400 million pixels"},
      {0, 5, "no pixels"},
      {5, -1, "no pixels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    if (c.refusal == nullptr) {
      EXPECT_NO_THROW(checkPictureSize(c.width, c.height));
      continue;
    }
    try {
      checkPictureSize(c.width, c.height);
      ADD_FAILURE() << "not refused";
    } catch (const ConvertError& e) {
      EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
    }
  }
}

TEST(Limits, TheDecoderBudgetIs256MegabytesUntilFortyEightTimesTheFileIsMore) {
  constexpr int64_t kMiB = int64_t{1} << 20;
  struct Case {
    int64_t fileBytes;
    int64_t budget;
  };
  // 256 MB up to a file of 256 / 48 MB, then 48 times the file.
  const Case cases[] = {
      {0, 256 * kMiB},           {111, 256 * kMiB},
      {5592405, 256 * kMiB},  // 48 times it is 16 bytes short of 256 MB
      {5592406, 5592406 * 48},   {6 * kMiB, 288 * kMiB},
      {100 * kMiB, 4800 * kMiB}, {INT64_MAX / 8, INT64_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decoderBudget(c.fileBytes), c.budget) << c.fileBytes;
  }
}

}  // namespace
}  // namespace kantero::convert
