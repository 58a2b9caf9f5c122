// SPDX-License-Identifier: Apache-2.0
#include "quality_figures.h"

#include <algorithm>

#include "halftone/label_font.h"

namespace kantero::bench {

GreyPicture drawnDots(const DotPicture& dots, int left, int top, int side, double diameter,
                      int scale) {
  GreyPicture out{side * scale, side * scale,
                  std::vector<uint8_t>(static_cast<size_t>(side * scale) * side * scale, 255)};
  const double radius2 = diameter * diameter / 4;
  for (int py = 0; py < out.height; ++py) {
    for (int px = 0; px < out.width; ++px) {
      const double x = left + (px + 0.5) / scale, y = top + (py + 0.5) / scale;
      const int cx = static_cast<int>(x), cy = static_cast<int>(y);
      bool inked = false;
      for (int dy = -1; dy <= 1 && !inked; ++dy) {
        for (int dx = -1; dx <= 1 && !inked; ++dx) {
          const int nx = cx + dx, ny = cy + dy;
          if (nx < 0 || ny < 0 || nx >= dots.width || ny >= dots.height || !dots.inked(nx, ny))
            continue;
          const double ex = x - (nx + 0.5), ey = y - (ny + 0.5);
          inked = ex * ex + ey * ey <= radius2;
        }
      }
      if (inked) out.grey[static_cast<size_t>(py) * out.width + px] = 0;
    }
  }
  return out;
}

GreyPicture enlarged(const GreyPicture& picture, int left, int top, int side, int scale) {
  GreyPicture out{side * scale, side * scale,
                  std::vector<uint8_t>(static_cast<size_t>(side * scale) * side * scale)};
  for (int py = 0; py < out.height; ++py) {
    for (int px = 0; px < out.width; ++px) {
      out.grey[static_cast<size_t>(py) * out.width + px] =
          picture.at(left + px / scale, top + py / scale);
    }
  }
  return out;
}

GreyPicture figure(const std::vector<Panel>& panels) {
  constexpr int kMargin = 16, kTextScale = 3;
  constexpr int kLabelHeight = kGlyphHeight * kTextScale + kMargin / 2;
  int width = kMargin, height = 0;
  for (const Panel& panel : panels) {
    width += panel.picture.width + kMargin;
    height = std::max(height, panel.picture.height);
  }
  height += 2 * kMargin + kLabelHeight;
  GreyPicture out{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height, 255)};
  int left = kMargin;
  for (const Panel& panel : panels) {
    for (int y = 0; y < kGlyphHeight * kTextScale; ++y) {
      for (int x = 0; x < textWidth(panel.label, kTextScale); ++x) {
        if (textDotAt(panel.label, kTextScale, x, y))
          out.grey[static_cast<size_t>(kMargin + y) * width + left + x] = 0;
      }
    }
    const int top = kMargin + kLabelHeight;
    for (int y = 0; y < panel.picture.height; ++y) {
      std::copy_n(&panel.picture.grey[static_cast<size_t>(y) * panel.picture.width],
                  panel.picture.width, &out.grey[static_cast<size_t>(top + y) * width + left]);
    }
    left += panel.picture.width + kMargin;
  }
  return out;
}

}  // namespace kantero::bench
