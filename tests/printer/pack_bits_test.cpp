// SPDX-License-Identifier: Apache-2.0
// PackBits as the printer reads it: the packets packRow writes for known
// rows, and on random rows that decoding gives the row back within the
// size bound.
#include "printer/pack_bits.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/bytes.h"
#include "support/printed_stream.h"

namespace kantero {
namespace {

using testing::Bytes;

Bytes pack(const Bytes& row) {
  Bytes out(row.size() + 1 + row.size() / 127 + 16, 0xEE);
  int n = packRow(row.data(), static_cast<int>(row.size()), out.data());
  out.resize(static_cast<size_t>(n));
  return out;
}

Bytes repeat(size_t n, uint8_t b) { return Bytes(n, b); }
Bytes join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
// n bytes with no three equal in a row: 0, 0, 1, 1, 2, 2, ...
Bytes pairs(size_t n) {
  Bytes b;
  for (size_t i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>((i / 2) % 251));
  return b;
}

struct PackCase {
  const char* name;
  Bytes row;
  Bytes packed;
};

TEST(PackRow, WritesTheExpectedPackets) {
  Bytes first127 = pairs(128);
  first127.resize(127);
  Bytes widest = pairs(313);
  const PackCase cases[] = {
      {"one byte", {0x80}, {0x00, 0x80}},
      {"two equal bytes stay literal", {0x41, 0x41}, {0x01, 0x41, 0x41}},
      {"three equal bytes repeat", {0x41, 0x41, 0x41}, {0xFE, 0x41}},
      {"run, then literals",
       {0, 0, 0, 0, 0, 0xFF, 0x80, 0x80, 0x11},
       {0xFC, 0x00, 0x03, 0xFF, 0x80, 0x80, 0x11}},
      {"literal, run, literal",
       {0xAA, 0xAA, 0x55, 0xAA, 0xAA, 0xAA, 0xAA, 0x55, 0x55},
       {0x02, 0xAA, 0xAA, 0x55, 0xFD, 0xAA, 0x01, 0x55, 0x55}},
      {"runs back to back",
       {0xAA, 0xAA, 0xAA, 0xAA, 0xBB, 0xBB, 0xBB, 0xBB},
       {0xFD, 0xAA, 0xFD, 0xBB}},
      {"128 equal", repeat(128, 0), {0x82, 0x00, 0x00, 0x00}},
      {"129 equal", repeat(129, 0), {0x82, 0x00, 0xFF, 0x00}},
      {"254 equal", repeat(254, 7), {0x82, 0x07, 0x82, 0x07}},
      {"255 equal", repeat(255, 7), {0x82, 0x07, 0x82, 0x07, 0x00, 0x07}},
      {"blank row of 2400 dots", repeat(300, 0), {0x82, 0x00, 0x82, 0x00, 0xD3, 0x00}},
      {"full row of 2500 dots",
       join({repeat(312, 0xFF), {0xF0}}),
       {0x82, 0xFF, 0x82, 0xFF, 0xC7, 0xFF, 0x00, 0xF0}},
      {"128 literals", pairs(128), join({{0x7E}, first127, {0x00, pairs(128)[127]}})},
      {"widest row of literals", widest,
       join({{0x7E},
             Bytes(widest.begin(), widest.begin() + 127),
             {0x7E},
             Bytes(widest.begin() + 127, widest.begin() + 254),
             {0x3A},
             Bytes(widest.begin() + 254, widest.end())})},
      {"three equal at the end", {0x01, 0x02, 0x09, 0x09, 0x09}, {0x01, 0x01, 0x02, 0xFE, 0x09}},
      {"two equal at the end", {0x01, 0x02, 0x09, 0x09}, {0x03, 0x01, 0x02, 0x09, 0x09}},
      {"empty row", {}, {}},
  };
  for (const PackCase& c : cases) {
    EXPECT_EQ(pack(c.row), c.packed) << c.name;
  }
}

TEST(PackRow, RandomRowsDecodeToThemselvesWithinTheBound) {
  std::mt19937 random(12345);
  for (int trial = 0; trial < 20000; ++trial) {
    size_t n = random() % 400;
    Bytes row(n);
    // Few distinct values make runs of every length likely.
    int alphabet = 1 + static_cast<int>(random() % 4);
    int runBias = static_cast<int>(random() % 8);
    for (size_t i = 0; i < n; ++i) {
      bool repeatPrevious = i > 0 && static_cast<int>(random() % 8) < runBias;
      row[i] = repeatPrevious ? row[i - 1] : static_cast<uint8_t>(random() % alphabet * 0x55);
    }
    Bytes packed = pack(row);
    ASSERT_LE(packed.size(), n + 1 + n / 127) << "trial " << trial;
    ASSERT_EQ(testing::unpackBits(testing::bytesOf(packed)), row) << "trial " << trial;
    for (size_t i = 0; i < packed.size();) {
      uint8_t h = packed[i];
      ASSERT_NE(h, 0x7F);
      ASSERT_NE(h, 0x80);
      ASSERT_NE(h, 0x81);
      i += h < 0x80 ? h + 2u : 2u;
    }
  }
}

}  // namespace
}  // namespace kantero
