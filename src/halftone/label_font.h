// SPDX-License-Identifier: Apache-2.0
// A small bitmap font for the labels of printed test pages: 5 x 7 dots a
// character, upper-case letters, digits and a few signs.
#pragma once

#include <cstdint>
#include <string_view>

namespace kantero {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
// From one character's left edge to the next one's, in font dots.
constexpr int kGlyphAdvance = 6;

// Row `row` (0 top .. 6) of the glyph of `c`: bit 4 is the leftmost dot.
// Lower-case letters print as upper-case; a character the font lacks
// prints as a blank.
uint8_t glyphRow(char c, int row);

// Whether font dot (x, y) of `text` is inked, the text's top left corner at
// (0, 0), every font dot `scale` x `scale` page dots; false outside the
// text.
bool textDotAt(std::string_view text, int scale, int x, int y);

// The width of `text` in page dots at `scale`.
int textWidth(std::string_view text, int scale);

}  // namespace kantero
