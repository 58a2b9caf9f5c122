// SPDX-License-Identifier: Apache-2.0
#include "halftone/dot_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kantero {
namespace {

struct DotSizeEntry {
  const char* name;
  double diameter;
};

const DotSizeEntry kDotSizes[kDotSizeCount] = {
    {"1.2", 1.2},
    {"1.41", 1.4142135623730951},
    {"1.6", 1.6},
    {"2.0", 2.0},
};

constexpr int kStrips = 4096;

}  // namespace

double dotDiameter(DotSize size) { return kDotSizes[static_cast<int>(size)].diameter; }

const char* dotSizeName(DotSize size) { return kDotSizes[static_cast<int>(size)].name; }

bool dotSizeOfName(const char* name, DotSize* size) {
  for (int s = 0; s < kDotSizeCount; ++s) {
    if (std::strcmp(name, kDotSizes[s].name) == 0) {
      *size = static_cast<DotSize>(s);
      return true;
    }
  }
  return false;
}

// The cell is [-1/2, 1/2] x [-1/2, 1/2]. At the middle of each vertical
// strip every inked disc that reaches it covers one interval of y; the
// strip's covered length is the length of the union of those intervals
// clipped to the cell, and the strips' mean is the coverage (the midpoint
// rule, whose error here comes from the square-root ends of the chords).
double measureCoverage(double diameter, unsigned pattern) {
  const double radius2 = diameter * diameter / 4;
  double total = 0;
  for (int strip = 0; strip < kStrips; ++strip) {
    const double x = (strip + 0.5) / kStrips - 0.5;
    double low[9], high[9];
    int count = 0;
    for (int bit = 0; bit < 9; ++bit) {
      if ((pattern & (1u << bit)) == 0) continue;
      const double dx = x - (bit % 3 - 1);
      const double dy = bit / 3 - 1;
      const double rest = radius2 - dx * dx;
      if (rest <= 0) continue;
      const double half = std::sqrt(rest);
      const double from = std::max(dy - half, -0.5), to = std::min(dy + half, 0.5);
      if (from >= to) continue;
      // Insertion by start, for the union below.
      int k = count++;
      for (; k > 0 && low[k - 1] > from; --k) {
        low[k] = low[k - 1];
        high[k] = high[k - 1];
      }
      low[k] = from;
      high[k] = to;
    }
    double covered = 0, reach = -0.5;
    for (int k = 0; k < count; ++k) {
      const double from = std::max(low[k], reach);
      if (high[k] > from) {
        covered += high[k] - from;
        reach = high[k];
      }
    }
    total += covered;
  }
  return total / kStrips;
}

DotCoverage measureDotCoverage(double diameter) {
  DotCoverage coverage{};
  for (unsigned pattern = 0; pattern < 512; ++pattern) {
    coverage.ofPattern[pattern] =
        static_cast<uint16_t>(std::lround(measureCoverage(diameter, pattern) * kFullCoverage));
  }
  return coverage;
}

namespace {

inline unsigned dotAt(const uint8_t* row, int x, int width) {
  if (row == nullptr || x < 0 || x >= width) return 0;
  return (row[x >> 3] >> (7 - (x & 7))) & 1u;
}

}  // namespace

void printedRow(const DotCoverage& coverage, const uint8_t* above, const uint8_t* row,
                const uint8_t* below, int width, uint16_t* covered) {
  for (int x = 0; x < width; ++x) {
    unsigned pattern = 0;
    for (int dx = -1; dx <= 1; ++dx) {
      pattern |= dotAt(above, x + dx, width) << (dx + 1);
      pattern |= dotAt(row, x + dx, width) << (dx + 4);
      pattern |= dotAt(below, x + dx, width) << (dx + 7);
    }
    covered[x] = coverage.ofPattern[pattern];
  }
}

}  // namespace kantero
