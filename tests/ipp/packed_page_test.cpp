// SPDX-License-Identifier: Apache-2.0
// PAPPL 1.3.1 hands a black_1 page to the driver as packed 1-bit rows in
// rows of the 8-bit width, the rest of each row white: the watch tells
// such a page from a grey one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ipp/raster_job.h"

namespace kantero {
namespace {

bool looksPacked(unsigned width, const std::vector<std::string>& rows) {
  PackedPageWatch watch;
  watch.startPage(width);
  for (const std::string& row : rows) {
    watch.watchRow(reinterpret_cast<const unsigned char*>(row.data()));
  }
  return watch.looksPacked();
}

std::string row(unsigned width, unsigned char front, unsigned frontBytes, unsigned char rest) {
  std::string r(width, static_cast<char>(rest));
  for (unsigned x = 0; x < frontBytes; ++x) r[x] = static_cast<char>(front);
  return r;
}

TEST(PackedPageWatch, TellsPackedRowsFromGreyOnes) {
  const unsigned w = 2400;  // 300 packed bytes in front
  const std::string white = row(w, 255, 0, 255);
  EXPECT_TRUE(looksPacked(w, {white, row(w, 0x00, 300, 255), white}))
      << "a 1-bit page of white dots (0) and a white tail";
  EXPECT_FALSE(looksPacked(w, {white, white})) << "a white page";
  EXPECT_FALSE(looksPacked(w, {row(w, 0x00, 300, 255), row(w, 128, 2400, 128)}))
      << "a grey row with something behind the first eighth";
  EXPECT_FALSE(looksPacked(w, {row(w, 0x00, 301, 255)})) << "ink one byte beyond";
  EXPECT_FALSE(looksPacked(40, {row(40, 0x00, 5, 255)})) << "too narrow to tell";
  // A page whose width is no multiple of 8: the front is (w + 7) / 8 bytes.
  EXPECT_TRUE(looksPacked(2401, {row(2401, 0x12, 301, 255)}));
}

TEST(PackedPageWatch, StartsAfreshOnEachPage) {
  PackedPageWatch watch;
  const std::string grey = row(800, 100, 800, 100);
  watch.startPage(800);
  watch.watchRow(reinterpret_cast<const unsigned char*>(grey.data()));
  EXPECT_FALSE(watch.looksPacked());
  const std::string packed = row(800, 0, 100, 255);
  watch.startPage(800);
  watch.watchRow(reinterpret_cast<const unsigned char*>(packed.data()));
  EXPECT_TRUE(watch.looksPacked());
}

}  // namespace
}  // namespace kantero
