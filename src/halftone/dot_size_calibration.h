// SPDX-License-Identifier: Apache-2.0
// The calibration page of the printer's dot size: one band per dot size
// setting (dot_model.h), so that a user can see which setting describes
// the printer and choose it for the photo halftone.
//
// Each band is labelled "DOT 1.41 X PITCH" (and so on) and holds seven
// patches side by side:
//   SOLID  every dot inked;
//   1/2    a checkerboard, 1/4 one dot in four (every other dot of every
//          other row) and 3/4 three in four, each with a square in its
//          middle that the photo halftone of that band's setting prints as
//          the flat grey its dot model predicts for the pattern around it;
//   G64, G128, G192   flat greys 64, 128 and 192 printed by the band's
//          setting.
// On the band whose setting matches the printer, the middle squares vanish
// into their patterns: the patches look even. Where the printer's dot is
// larger than the setting the squares look lighter than their patterns,
// where it is smaller darker. The column labels stand above the first
// band, a title and the instruction at the top of the page.
#pragma once

#include <cstdint>
#include <memory>

#include "halftone/dot_model.h"
#include "halftone/halftoner.h"

namespace kantero {

class DotSizeCalibration {
 public:
  // The page for a print area `width` dots wide (clamped to 480 ..
  // kMaxHalftoneWidth): the patches and the letters scale with it.
  explicit DotSizeCalibration(int width);

  int width() const { return width_; }
  int height() const { return height_; }

  // The height of the page of that width (as the constructor clamps it),
  // without making it: it grows with the width, never shrinks.
  static int heightOf(int width);

  // Writes row `row` of the page, packed as a halftoner packs it (dot x is
  // bit 0x80 >> (x % 8) of byte x / 8, the bits behind the last dot 0), to
  // dots[0 .. (width + 7) / 8 - 1]. Rows must come as 0, 1, 2, ...,
  // height - 1, one call each: the flat greys are error diffused.
  void dotRow(int row, uint8_t* dots);

  // The grey (0..255) that the dot model of `size` predicts for pattern
  // `pattern` (0 solid, 1 the checkerboard, 2 one in four, 3 three in four)
  // on paper: the mean over one period of 1 - coverage, times 255.
  static double patternGrey(DotSize size, int pattern);

 private:
  static constexpr int kPatches = 7;
  struct Layout {
    int scale;       // page dots per font dot
    int patch, gap;  // patch side and the gap before each patch
    int inset;       // side of the middle squares
    int labelScale;  // the same for the column labels
    int instructionTop, columnLabelTop, firstBandTop, bandHeight;
    int labelHeight;  // a band's label line and the space below it
  };
  static Layout layoutOf(int width);
  static int heightOf(const Layout& layout) {
    return layout.firstBandTop + kDotSizeCount * layout.bandHeight;
  }
  // Whether dot x of patch row `row` (0 .. patch - 1) of patch `patch`
  // (0..6) of band `band` is inked; `halftoned` is the band's halftoned
  // flat grey there.
  bool patchDot(int patch, int x, int pageRow, int row, bool halftoned) const;
  Layout layout_;
  int width_, height_;
  std::unique_ptr<Halftoner> halftoners_[kDotSizeCount];
  uint8_t insetLevel_[kDotSizeCount][4];
  alignas(64) uint8_t levels_[kMaxHalftoneWidth + kLevelRowMargin] = {};
};

}  // namespace kantero
