// SPDX-License-Identifier: Apache-2.0
#include "halftone/dot_size_calibration.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "halftone/label_font.h"
#include "halftone/photo_tables.h"

namespace kantero {
namespace {

constexpr int kSolid = 0, kCheckerboard = 1, kOneInFour = 2, kThreeInFour = 3;
constexpr int kPatterns = 4;
constexpr const char* kColumnLabels[] = {"SOLID", "1/2", "1/4", "3/4", "G64", "G128", "G192"};
constexpr int kFlatGreys[] = {64, 128, 192};

bool patternInks(int pattern, int x, int y) {
  switch (pattern) {
    case kCheckerboard: return (x + y) % 2 == 0;
    case kOneInFour: return x % 2 == 0 && y % 2 == 0;
    case kThreeInFour: return !(x % 2 == 1 && y % 2 == 1);
    default: return true;
  }
}

void setDot(uint8_t* dots, int x) {
  dots[x >> 3] = static_cast<uint8_t>(dots[x >> 3] | (0x80 >> (x & 7)));
}

void drawText(const std::string& text, int scale, int left, int textRow, int width, uint8_t* dots) {
  const int right = std::min(width, left + textWidth(text, scale));
  for (int x = left; x < right; ++x) {
    if (textDotAt(text, scale, x - left, textRow)) setDot(dots, x);
  }
}

}  // namespace

double DotSizeCalibration::patternGrey(DotSize size, int pattern) {
  const DotCoverage& coverage = dotCoverage(size);
  double covered = 0;
  // Every pattern repeats every two dots across and down; +2 keeps the
  // neighbours' coordinates positive.
  for (int y = 2; y < 4; ++y) {
    for (int x = 2; x < 4; ++x) {
      unsigned bits = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          if (patternInks(pattern, x + dx, y + dy)) bits |= 1u << (3 * dy + dx + 4);
        }
      }
      covered += coverage.ofPattern[bits];
    }
  }
  return 255.0 * (1.0 - covered / (4.0 * kFullCoverage));
}

DotSizeCalibration::Layout DotSizeCalibration::layoutOf(int width) {
  Layout l;
  l.scale = std::max(2, width / 400);
  l.gap = width / 32;
  l.patch = (width - (kPatches + 1) * l.gap) / kPatches;
  l.inset = l.patch / 2;
  l.labelScale = std::clamp(l.patch / 32, 1, l.scale);
  const int line = kGlyphHeight * l.scale;
  l.instructionTop = line + 3 * l.scale;
  l.columnLabelTop = l.instructionTop + line + 4 * l.scale;
  l.firstBandTop = l.columnLabelTop + kGlyphHeight * l.labelScale + 2 * l.scale;
  l.labelHeight = line + 2 * l.scale;
  l.bandHeight = l.labelHeight + l.patch + 5 * l.scale;
  return l;
}

int DotSizeCalibration::heightOf(int width) {
  return heightOf(layoutOf(std::clamp(width, 480, kMaxHalftoneWidth)));
}

DotSizeCalibration::DotSizeCalibration(int width)
    : layout_(layoutOf(std::clamp(width, 480, kMaxHalftoneWidth))),
      width_(std::clamp(width, 480, kMaxHalftoneWidth)),
      height_(heightOf(layout_)) {
  for (int s = 0; s < kDotSizeCount; ++s) {
    const DotSize size = static_cast<DotSize>(s);
    halftoners_[s] = photoHalftoner(size);
    // Density 3 levels are the greys themselves.
    for (int p = 0; p < kPatterns; ++p) {
      insetLevel_[s][p] = static_cast<uint8_t>(std::lround(patternGrey(size, p)));
    }
  }
}

bool DotSizeCalibration::patchDot(int patch, int x, int pageRow, int row, bool halftoned) const {
  if (patch >= 1 + 3) return halftoned;  // the flat greys
  const int from = (layout_.patch - layout_.inset) / 2, to = from + layout_.inset;
  if (patch != kSolid && row >= from && row < to && x >= from && x < to) return halftoned;
  return patternInks(patch, x, pageRow);
}

void DotSizeCalibration::dotRow(int row, uint8_t* dots) {
  const Layout& l = layout_;
  std::memset(dots, 0, static_cast<size_t>((width_ + 7) / 8));
  const int line = kGlyphHeight * l.scale;
  if (row < line) {
    drawText("DOT SIZE CALIBRATION", l.scale, l.gap, row, width_, dots);
    return;
  }
  if (row >= l.instructionTop && row < l.instructionTop + line) {
    drawText("CHOOSE THE ROW WHOSE PATCHES LOOK EVEN", l.scale, l.gap, row - l.instructionTop,
             width_, dots);
    return;
  }
  if (row >= l.columnLabelTop && row < l.firstBandTop) {
    for (int p = 0; p < kPatches; ++p) {
      drawText(kColumnLabels[p], l.labelScale, l.gap + p * (l.patch + l.gap),
               row - l.columnLabelTop, width_, dots);
    }
    return;
  }
  if (row < l.firstBandTop) return;
  const int band = (row - l.firstBandTop) / l.bandHeight;
  const int inBand = (row - l.firstBandTop) % l.bandHeight;
  if (band >= kDotSizeCount) return;
  if (inBand < line) {
    drawText(std::string("DOT ") + dotSizeName(static_cast<DotSize>(band)) + " X PITCH", l.scale,
             l.gap, inBand, width_, dots);
    return;
  }
  const int patchRow = inBand - l.labelHeight;
  if (patchRow < 0 || patchRow >= l.patch) return;

  // The band's flat greys, halftoned together on one row of levels: white
  // wherever the row holds no flat grey.
  std::memset(levels_, 255, static_cast<size_t>(width_));
  const int from = (l.patch - l.inset) / 2;
  for (int p = 1; p < kPatches; ++p) {
    const int left = l.gap + p * (l.patch + l.gap);
    if (p < kPatterns) {
      if (patchRow >= from && patchRow < from + l.inset) {
        std::memset(levels_ + left + from, insetLevel_[band][p], static_cast<size_t>(l.inset));
      }
    } else {
      std::memset(levels_ + left, kFlatGreys[p - kPatterns], static_cast<size_t>(l.patch));
    }
  }
  std::memset(levels_ + width_, 255, kLevelRowMargin);
  uint8_t halftoned[(kMaxHalftoneWidth + 7) / 8];
  halftoners_[band]->halftoneRow(patchRow, levels_, width_, halftoned);
  std::memset(dots, 0, static_cast<size_t>((width_ + 7) / 8));
  for (int p = 0; p < kPatches; ++p) {
    const int left = l.gap + p * (l.patch + l.gap);
    for (int x = left; x < left + l.patch; ++x) {
      const bool flat = (halftoned[x >> 3] & (0x80 >> (x & 7))) != 0;
      if (patchDot(p, x - left, row, patchRow, flat)) setDot(dots, x);
    }
  }
}

}  // namespace kantero
