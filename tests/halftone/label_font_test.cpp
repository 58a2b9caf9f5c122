// SPDX-License-Identifier: Apache-2.0
// The label font: glyphs as drawn, scaling, and characters it lacks.
#include "halftone/label_font.h"

#include <string>

#include "gtest/gtest.h"

namespace kantero {
namespace {

TEST(LabelFont, GlyphsScaleAndSpace) {
  // "1": the stem in the middle column, the foot three dots wide.
  EXPECT_EQ(glyphRow('1', 0), 0b00100);
  EXPECT_EQ(glyphRow('1', 6), 0b01110);
  EXPECT_EQ(glyphRow('x', 3), glyphRow('X', 3));  // lower case prints as upper case
  EXPECT_EQ(glyphRow('~', 3), 0);                 // not in the font: a blank
  EXPECT_EQ(glyphRow('A', 7), 0);                 // below the glyph
  // At scale 3, font dot (2, 0) of "1" covers page dots 6..8 of rows 0..2.
  for (int y = 0; y < 3; ++y) {
    EXPECT_FALSE(textDotAt("1", 3, 5, y));
    for (int x = 6; x < 9; ++x) EXPECT_TRUE(textDotAt("1", 3, x, y));
    EXPECT_FALSE(textDotAt("1", 3, 9, y));
  }
  // The second character starts six font dots on; the space between is
  // blank, and nothing is inked past the end or above the text.
  EXPECT_TRUE(textDotAt("11", 1, 6 + 2, 0));
  EXPECT_FALSE(textDotAt("11", 1, 5, 6));
  EXPECT_FALSE(textDotAt("1", 1, 8, 6));
  EXPECT_FALSE(textDotAt("1", 1, 2, -1));
  EXPECT_EQ(textWidth("DOT", 2), (3 * 6 - 1) * 2);
  EXPECT_EQ(textWidth("", 2), 0);
}

}  // namespace
}  // namespace kantero
