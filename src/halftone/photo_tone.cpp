// SPDX-License-Identifier: Apache-2.0
#include "halftone/photo_tone.h"

#include <algorithm>
#include <memory>

namespace kantero {
namespace {

constexpr int kTargets = 255 * 4 + 1;  // v = k / 4
constexpr int kPatch = 256;            // dots across and down, last pass
constexpr int kShareTrialPatch = 128;  // the passes that measure only the share
constexpr int kBorder = 32;            // left out on every side

struct PatchResult {
  double printedGrey;  // 0..255
  int inkShare;        // of kPhotoOne
};

// One flat patch of `size` x `size` dots, measured inside the border.
PatchResult measurePatch(const DotCoverage& coverage, const PhotoLevel& level, int size,
                         bool wantGrey) {
  const std::vector<uint8_t> rows = flatPhotoPatch(coverage, level, size, size);
  const int bytes = (size + 7) / 8;
  int64_t inked = 0, covered = 0;
  std::vector<uint16_t> printed(static_cast<size_t>(size));
  for (int r = kBorder; r < size - kBorder; ++r) {
    const uint8_t* row = &rows[static_cast<size_t>(r) * bytes];
    for (int x = kBorder; x < size - kBorder; ++x) inked += (row[x >> 3] >> (7 - (x & 7))) & 1;
    if (!wantGrey) continue;
    printedRow(coverage, row - bytes, row, row + bytes, size, printed.data());
    for (int x = kBorder; x < size - kBorder; ++x) covered += printed[static_cast<size_t>(x)];
  }
  const int64_t cells = static_cast<int64_t>(size - 2 * kBorder) * (size - 2 * kBorder);
  PatchResult result;
  result.inkShare = static_cast<int>((inked * kPhotoOne + cells / 2) / cells);
  result.printedGrey = 255.0 * (1.0 - static_cast<double>(covered) / (cells * kFullCoverage));
  return result;
}

}  // namespace

PhotoPlan planOfTone(const DotCoverage& coverage, const WeightTable& weights,
                     const PhotoTone& tone) {
  PhotoPlan plan;
  plan.coverage = coverage;
  for (int level = 0; level < 256; ++level) {
    plan.ofLevel[level] = planLevel(weights, tone.toneGrey64[level], tone.inkShare[level]);
  }
  return plan;
}

std::vector<uint8_t> flatPhotoPatch(const DotCoverage& coverage, const PhotoLevel& level, int width,
                                    int rows) {
  auto plan = std::make_unique<PhotoPlan>();
  plan->coverage = coverage;
  for (PhotoLevel& each : plan->ofLevel) each = level;
  auto halftoner = std::make_unique<PhotoHalftoner>(*plan);
  const int bytes = (width + 7) / 8;
  std::vector<uint8_t> levels(static_cast<size_t>(width) + kLevelRowMargin, 0);
  std::vector<uint8_t> dots(static_cast<size_t>(bytes) * rows);
  for (int r = 0; r < rows; ++r) {
    halftoner->halftoneRow(r, levels.data(), width, &dots[static_cast<size_t>(r) * bytes]);
  }
  return dots;
}

PhotoTone measurePhotoTone(const DotCoverage& coverage, const WeightTable& weights) {
  // The share each target is planned with: first that of an ideal printer.
  std::vector<int> share(kTargets);
  for (int k = 0; k < kTargets; ++k) share[k] = ((1020 - k) * kPhotoOne + 510) / 1020;
  std::vector<double> grey(kTargets);
  for (int pass = 0; pass < 3; ++pass) {
    const bool last = pass == 2;
    std::vector<int> measuredShare(kTargets);
    for (int k = 0; k < kTargets; ++k) {
      const PhotoLevel level = planLevel(weights, k * 16, share[k]);
      const PatchResult result =
          measurePatch(coverage, level, last ? kPatch : kShareTrialPatch, last);
      measuredShare[k] = result.inkShare;
      grey[k] = result.printedGrey;
    }
    // The last pass keeps the shares it was planned with: the tables must
    // say what the measured patches did.
    if (!last) share = measuredShare;
  }
  for (int k = 1; k < kTargets; ++k) grey[k] = std::max(grey[k], grey[k - 1]);
  // Greys darker than full ink prints (a small dot leaves its corners
  // white) get full ink, greys lighter than the lightest dots no ink.
  PhotoTone tone;
  int k = 0;
  for (int g = 0; g < 256; ++g) {
    double v;
    int shareAtV;
    if (g == 0 || g <= grey[0]) {
      v = 0;
      shareAtV = share[0];
    } else if (g == 255 || g >= grey[kTargets - 1]) {
      v = 255;
      shareAtV = share[kTargets - 1];
    } else {
      while (grey[k] < g) ++k;  // now grey[k - 1] < g <= grey[k]
      const double t = (g - grey[k - 1]) / (grey[k] - grey[k - 1]);
      v = (k - 1 + t) / 4;
      shareAtV = static_cast<int>(share[k - 1] + t * (share[k] - share[k - 1]) + 0.5);
    }
    tone.toneGrey64[g] = static_cast<uint16_t>(v * 64 + 0.5);
    tone.inkShare[g] = static_cast<uint16_t>(shareAtV);
  }
  return tone;
}

}  // namespace kantero
