// SPDX-License-Identifier: Apache-2.0
// mapBytes against a plain lookup: every length around the 64-byte blocks
// the vector path works in, every byte value (both halves of the table),
// in place and into another array, and no byte touched outside the range.
#include "picture/byte_map.h"

#include <cstdint>
#include <random>
#include <vector>

#include "gtest/gtest.h"

namespace kantero {
namespace {

constexpr uint8_t kGuard = 0xA5;
constexpr int kMargin = 80;  // more than one block on each side

struct Tables {
  uint8_t identity[256];
  uint8_t shuffled[256];
  uint8_t levels[256];  // the shape of a level table: 0..64, rising
  Tables() {
    std::mt19937 random(7);
    for (int v = 0; v < 256; ++v) {
      identity[v] = static_cast<uint8_t>(v);
      shuffled[v] = static_cast<uint8_t>(random());
      levels[v] = static_cast<uint8_t>(v == 255 ? 64 : v * 65 / 256);
    }
  }
};

std::vector<uint8_t> randomBytes(size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(count);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

class MapBytesTest : public ::testing::TestWithParam<int> {};

TEST_P(MapBytesTest, MatchesATableLookupAndStaysInItsRange) {
  static const Tables tables;
  const int count = GetParam();
  for (const auto* table : {&tables.identity, &tables.shuffled, &tables.levels}) {
    const uint8_t(&t)[256] = *table;
    std::vector<uint8_t> in = randomBytes(static_cast<size_t>(count) + 2 * kMargin, count);
    std::vector<uint8_t> out(in.size(), kGuard);
    mapBytes(t, in.data() + kMargin, out.data() + kMargin, count);
    for (int i = 0; i < static_cast<int>(out.size()); ++i) {
      const int k = i - kMargin;
      const uint8_t expected = k >= 0 && k < count ? t[in[i]] : kGuard;
      ASSERT_EQ(out[i], expected) << "count " << count << ", byte " << k;
    }

    // In place: the same result over the source, the bytes around it kept.
    std::vector<uint8_t> same = in;
    mapBytes(t, same.data() + kMargin, same.data() + kMargin, count);
    for (int i = 0; i < static_cast<int>(same.size()); ++i) {
      const int k = i - kMargin;
      ASSERT_EQ(same[i], k >= 0 && k < count ? t[in[i]] : in[i]) << "in place, byte " << k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, MapBytesTest,
                         ::testing::Values(0, 1, 7, 8, 9, 63, 64, 65, 127, 128, 129, 256, 2399,
                                           2400, 2500));

TEST(MapBytes, EveryByteValueFindsItsEntry) {
  static const Tables tables;
  std::vector<uint8_t> in(256), out(256);
  for (int v = 0; v < 256; ++v) in[v] = static_cast<uint8_t>(255 - v);
  mapBytes(tables.shuffled, in.data(), out.data(), 256);
  for (int v = 0; v < 256; ++v) EXPECT_EQ(out[v], tables.shuffled[255 - v]) << "byte " << 255 - v;
}

}  // namespace
}  // namespace kantero
