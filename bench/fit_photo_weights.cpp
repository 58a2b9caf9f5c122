// SPDX-License-Identifier: Apache-2.0
// Fits the error weights and the threshold modulation of the photo halftone
// for each dot size through its dot model, as V. Ostromoukhov fitted his
// variable coefficients for the ideal dot ("A simple and efficient
// error-diffusion algorithm", SIGGRAPH 2001), and writes the table the
// build reads (src/halftone/photo_weights.tsv).
//
//   fit_photo_weights PUBLISHED.tsv OUT.tsv [ROUNDS]
//
// It starts from the published table (PUBLISHED.tsv: the interpolated
// weights of B. Zhou and X. Fang, ACM Trans. Graphics 22(3), 2003, and
// their modulation strengths, one row per input level 0..127; share s and
// 1 - s use the same row, as for the ideal dot), its modulation at half
// strength. With ROUNDS 0 it writes that table as it is. Each round (4 by
// default), for each dot size, it measures the tone of the current weights
// (halftone/photo_tone.h), and then chooses each row's weights and noise
// anew (rows 1..254; rows 0 and 255 are solid ink and bare paper):
//
// - Every candidate halftones flat patches of 256 dots across at the
//   darkness that inks the row's share of dots, which the current tables
//   say and a step or two of Newton's method corrects, and at the darkness
//   of the levels the row serves, of the edges of its share and of a row
//   beyond each edge (the next tables move the levels a little); each
//   patch is measured in squares of 192 x 192 dots inside a border of 32.
// - A candidate must spread its dots evenly: Ulichney's anisotropy at most
//   kMostAnisotropyDb at every one of those darknesses (0 dB is noise).
//   Among those that do, the one whose printed grey keeps the least noise
//   after a blur of 1 and of 2 dots wins (each variance over its goal for
//   a photograph, 70 and 5); where none does, the most even one.
// - The grid: weights ahead and behind below in steps of 1/20 (the rest
//   goes below) and eight noise strengths, every one tried once; the best
//   twelve again at every darkness of the row; then the best one's
//   neighbours a 1/40 step away and a third more or less noise.
//
// Rows are fitted on six threads; every patch and draw is fixed, so the
// table comes out the same every run. A round takes about ten minutes a
// dot size.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "halftone/dot_model.h"
#include "halftone/photo_tone.h"
#include "published_weights.h"
#include "quality_measures.h"

namespace kantero::bench {
namespace {

constexpr double kMostAnisotropyDb = 0.8;
constexpr int kThreads = 6;
constexpr int kPatchWidth = 256, kBorder = 32, kSquare = 192;

// What a flat patch shows.
struct Texture {
  double share = 0;                     // of the dots inked
  double anisotropy = 0;                // dB, the worst of the squares
  double variance1 = 0, variance2 = 0;  // of the printed grey blurred by 1 and 2 dots
};

Texture measureFlat(const DotCoverage& coverage, const PhotoLevel& level, int squares) {
  const int rows = 2 * kBorder + kSquare * squares;
  const std::vector<uint8_t> dots = flatPhotoPatch(coverage, level, kPatchWidth, rows);
  const int bytes = kPatchWidth / 8;
  Texture texture;
  texture.anisotropy = -99;
  std::vector<uint16_t> covered(kPatchWidth);
  std::vector<double> inked(kSquare * kSquare), grey(kSquare * kSquare);
  for (int s = 0; s < squares; ++s) {
    double count = 0;
    for (int y = 0; y < kSquare; ++y) {
      const uint8_t* row = &dots[static_cast<size_t>(kBorder + kSquare * s + y) * bytes];
      printedRow(coverage, row - bytes, row, row + bytes, kPatchWidth, covered.data());
      for (int x = 0; x < kSquare; ++x) {
        const int column = kBorder + x;
        const double dot = (row[column >> 3] >> (7 - (column & 7))) & 1;
        inked[y * kSquare + x] = dot;
        count += dot;
        grey[y * kSquare + x] = 255.0 * (1.0 - covered[column] / double{kFullCoverage});
      }
    }
    const double share = count / (kSquare * kSquare);
    for (double& dot : inked) dot -= share;
    const double a = anisotropyDb(inked, kSquare);
    texture.share += share / squares;
    if (!std::isnan(a)) texture.anisotropy = std::max(texture.anisotropy, a);
    texture.variance1 += blurredVariance(grey, kSquare, 1) / squares;
    texture.variance2 += blurredVariance(grey, kSquare, 2) / squares;
  }
  return texture;
}

struct Candidate {
  PhotoWeights weights{};
  Texture texture;
  double score = 1e300;
};

double scoreOf(const Texture& t, double shareMiss) {
  double score = t.variance1 / 70 + t.variance2 / 5;
  if (t.anisotropy > kMostAnisotropyDb) score += 1000 + t.anisotropy;
  if (shareMiss > 0.012) score += 500 + shareMiss;
  return score;
}

// Fits row `row` of the weights of `plan`'s dot.
class RowFit {
 public:
  RowFit(const PhotoPlan& plan, int row) : plan_(plan), target_(1.0 - row / 255.0) {
    int best = 0;
    for (int l = 0; l < 256; ++l) {
      if (std::abs(plan.ofLevel[l].inkShare - target_ * kPhotoOne) <
          std::abs(plan.ofLevel[best].inkShare - target_ * kPhotoOne)) {
        best = l;
      }
    }
    base_ = plan.ofLevel[best];
    // How the share follows the darkness near that level.
    const PhotoLevel& darker = plan.ofLevel[std::max(0, best - 3)];
    const PhotoLevel& lighter = plan.ofLevel[std::min(255, best + 3)];
    slope_ =
        double(darker.inkShare - lighter.inkShare) / std::max(1, darker.wanted - lighter.wanted);
    if (!(slope_ > 0.2 && slope_ < 5)) slope_ = 1;
    for (int l = 1; l < 255; ++l) {
      if (!plan.ofLevel[l].solid && weightRowOfShare(plan.ofLevel[l].inkShare) == row)
        served_.push_back(plan.ofLevel[l].wanted);
    }
    if (served_.size() > 3)
      served_ = {served_.front(), served_[served_.size() / 2], served_.back()};
  }

  PhotoWeights fit() const {
    std::vector<Candidate> tried;
    for (int a = 0; a <= 20; ++a) {
      for (int b = 0; a + b <= 20; ++b) {
        for (double noise : {0.0, 0.125, 0.25, 0.375, 0.5, 0.75, 1.0, 1.5}) {
          Candidate c;
          c.weights = {static_cast<uint16_t>(a * kWeightOne / 20),
                       static_cast<uint16_t>(b * kWeightOne / 20),
                       static_cast<uint16_t>(noise * kPhotoOne)};
          c.texture = measureFlat(plan_.coverage, levelOf(c.weights, base_.wanted), 2);
          c.score = scoreOf(c.texture, 0);
          tried.push_back(c);
        }
      }
    }
    std::sort(tried.begin(), tried.end(),
              [](const Candidate& x, const Candidate& y) { return x.score < y.score; });
    Candidate best;
    for (size_t i = 0; i < 12 && i < tried.size(); ++i) {
      const Candidate c = everyDarkness(tried[i].weights);
      if (c.score < best.score) best = c;
    }
    const PhotoWeights start = best.weights;
    for (int da = -1; da <= 1; ++da) {
      for (int db = -1; db <= 1; ++db) {
        for (double more : {0.75, 1.0, 4.0 / 3}) {
          if (da == 0 && db == 0 && more == 1.0) continue;
          const int ahead = start.ahead + da * kWeightOne / 40;
          const int behindBelow = start.behindBelow + db * kWeightOne / 40;
          if (ahead < 0 || behindBelow < 0 || ahead + behindBelow > kWeightOne) continue;
          const Candidate c =
              everyDarkness({static_cast<uint16_t>(ahead), static_cast<uint16_t>(behindBelow),
                             static_cast<uint16_t>(std::min(4.0 * kPhotoOne, start.noise * more))});
          if (c.score < best.score) best = c;
        }
      }
    }
    return best.weights;
  }

 private:
  PhotoLevel levelOf(const PhotoWeights& w, int wanted) const {
    PhotoLevel level = base_;
    level.ahead = w.ahead;
    level.behindBelow = w.behindBelow;
    level.noise = w.noise;
    level.wanted = static_cast<int16_t>(std::clamp(wanted, 0, kPhotoOne - 1));
    level.solid = false;
    return level;
  }

  // The candidate at the darkness that inks the row's share, at the edges
  // of the row's shares and at the levels it serves: the worst anisotropy,
  // the mean variances, and how far the share missed.
  Candidate everyDarkness(const PhotoWeights& w) const {
    int wanted = base_.wanted;
    Texture t = measureFlat(plan_.coverage, levelOf(w, wanted), 2);
    for (int step = 0; step < 2 && std::fabs(t.share - target_) > 0.004; ++step) {
      wanted += static_cast<int>((target_ - t.share) * kPhotoOne / slope_);
      t = measureFlat(plan_.coverage, levelOf(w, wanted), 2);
    }
    // The edges of the row's shares, and a row beyond them on either side:
    // the next round's tone tables move each level's darkness a little.
    const int halfRow = static_cast<int>(0.5 / 255 * kPhotoOne / slope_);
    std::vector<int> darkness = served_;
    for (int k : {-3, -1, 1, 3}) darkness.push_back(wanted + k * halfRow);
    Candidate c;
    c.weights = w;
    c.texture = t;
    int measured = 1;
    for (int d : darkness) {
      const Texture other = measureFlat(plan_.coverage, levelOf(w, d), 2);
      c.texture.anisotropy = std::max(c.texture.anisotropy, other.anisotropy);
      c.texture.variance1 += other.variance1;
      c.texture.variance2 += other.variance2;
      ++measured;
    }
    c.texture.variance1 /= measured;
    c.texture.variance2 /= measured;
    c.score = scoreOf(c.texture, std::fabs(t.share - target_));
    return c;
  }

  const PhotoPlan& plan_;
  double target_;
  PhotoLevel base_{};
  double slope_ = 1;
  std::vector<int> served_;
};

WeightTable fitRound(const WeightTable& weights, DotSize size) {
  const DotCoverage coverage = measureDotCoverage(dotDiameter(size));
  auto plan = std::make_unique<PhotoPlan>(
      planOfTone(coverage, weights, measurePhotoTone(coverage, weights)));
  WeightTable fitted = weights;
  std::atomic<int> next{1};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int row; (row = next++) < 255;) {
        fitted[static_cast<size_t>(row)] = RowFit(*plan, row).fit();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  return fitted;
}

bool writeTable(const char* path, const std::vector<WeightTable>& tables, int rounds) {
  std::FILE* out = std::fopen(path, "w");
  if (out == nullptr) return false;
  std::fprintf(out,
               "# The error weights and threshold modulation of the photo halftone, for each dot\n"
               "# size, by the share s of dots inked: row 255 - 255 s. ahead and behind_below are\n"
               "# weights of 1024 (the dot below takes the rest), noise the threshold's random\n"
               "# raise, draw (0..127) * noise / 256 in 4096ths of a dot's darkness.\n"
               "# Made by bench/fit_photo_weights from variable_coefficients.tsv in %d rounds;\n"
               "# do not edit by hand.\n",
               rounds);
  std::fprintf(out, "row");
  for (int s = 0; s < kDotSizeCount; ++s) {
    const char* name = dotSizeName(static_cast<DotSize>(s));
    std::fprintf(out, "\tahead_%s\tbehind_below_%s\tnoise_%s", name, name, name);
  }
  std::fprintf(out, "\n");
  for (int r = 0; r < 256; ++r) {
    std::fprintf(out, "%d", r);
    for (const WeightTable& table : tables) {
      const PhotoWeights& w = table[static_cast<size_t>(r)];
      std::fprintf(out, "\t%u\t%u\t%u", w.ahead, w.behindBelow, w.noise);
    }
    std::fprintf(out, "\n");
  }
  return std::fclose(out) == 0;
}

}  // namespace
}  // namespace kantero::bench

int main(int argc, char** argv) {
  using namespace kantero;
  using namespace kantero::bench;
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: fit_photo_weights PUBLISHED.tsv OUT.tsv [ROUNDS]\n");
    return 2;
  }
  const int rounds = argc == 4 ? std::atoi(argv[3]) : 4;
  WeightTable published{};
  try {
    published = readPublishedWeights(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fit_photo_weights: %s\n", e.what());
    return 1;
  }
  std::vector<WeightTable> tables(kDotSizeCount, published);
  for (int s = 0; s < kDotSizeCount; ++s) {
    for (int round = 1; round <= rounds; ++round) {
      std::fprintf(stderr, "fit_photo_weights: dot %s, round %d of %d\n",
                   dotSizeName(static_cast<DotSize>(s)), round, rounds);
      tables[s] = fitRound(tables[s], static_cast<DotSize>(s));
    }
  }
  if (!writeTable(argv[2], tables, rounds)) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
