// SPDX-License-Identifier: Apache-2.0
// Flat patches through the photo halftone for its tests: the dots of a
// patch, their printed mean through a dot model, and how evenly the dots
// spread in every direction (Ulichney's anisotropy, from a plain discrete
// Fourier transform written out here).
#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "halftone/dot_model.h"
#include "halftone/halftoner.h"

namespace kantero::testing {

// side x side dots, rows of (side + 7) / 8 bytes.
struct Patch {
  int side;
  std::vector<uint8_t> rows;
  int rowBytes() const { return (side + 7) / 8; }
  const uint8_t* row(int y) const { return rows.data() + static_cast<size_t>(y) * rowBytes(); }
  bool inked(int x, int y) const { return (row(y)[x / 8] >> (7 - x % 8)) & 1; }
};

// Every dot of the patch at `level`.
inline Patch flatPatch(Halftoner& halftoner, uint8_t level, int side) {
  Patch patch{side, std::vector<uint8_t>(static_cast<size_t>((side + 7) / 8) * side)};
  std::vector<uint8_t> levels(kMaxHalftoneWidth + kLevelRowMargin, level);
  for (int y = 0; y < side; ++y) {
    halftoner.halftoneRow(y, levels.data(), side,
                          patch.rows.data() + static_cast<size_t>(y) * patch.rowBytes());
  }
  return patch;
}

// The mean printed grey (0..255) of the patch inside a border of `border`
// dots, through `coverage`.
inline double printedMean(const Patch& patch, const DotCoverage& coverage, int border) {
  std::vector<uint16_t> covered(patch.side);
  double sum = 0;
  for (int y = border; y < patch.side - border; ++y) {
    printedRow(coverage, patch.row(y - 1), patch.row(y), patch.row(y + 1), patch.side,
               covered.data());
    for (int x = border; x < patch.side - border; ++x) sum += covered[x];
  }
  const double cells = static_cast<double>(patch.side - 2 * border) * (patch.side - 2 * border);
  return 255.0 * (1.0 - sum / (cells * kFullCoverage));
}

// The power spectrum of the n x n square of dots at (left, top), their
// mean taken out, by a plain two-dimensional DFT: power[ky * n + kx].
inline std::vector<double> periodogram(const Patch& patch, int left, int top, int n) {
  const double pi = std::acos(-1.0);
  std::vector<std::complex<double>> values(static_cast<size_t>(n) * n), rows(values.size());
  double mean = 0;
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const double dot = patch.inked(left + x, top + y) ? 1.0 : 0.0;
      values[y * n + x] = dot;
      mean += dot;
    }
  }
  mean /= n * n;
  for (auto& v : values) v -= mean;
  std::vector<std::complex<double>> turn(n);
  for (int k = 0; k < n; ++k) turn[k] = std::polar(1.0, -2 * pi * k / n);
  for (int y = 0; y < n; ++y) {  // along each row
    for (int k = 0; k < n; ++k) {
      std::complex<double> sum = 0;
      for (int x = 0; x < n; ++x) sum += values[y * n + x] * turn[(k * x) % n];
      rows[y * n + k] = sum;
    }
  }
  std::vector<double> power(values.size());
  for (int kx = 0; kx < n; ++kx) {  // then down each column
    for (int ky = 0; ky < n; ++ky) {
      std::complex<double> sum = 0;
      for (int y = 0; y < n; ++y) sum += rows[y * n + kx] * turn[(ky * y) % n];
      power[ky * n + kx] = std::norm(sum) / (n * n);
    }
  }
  return power;
}

// Ulichney's anisotropy in dB of the 2n x 2n square at (left, top): the
// mean periodogram of its four n x n quarters, and for each ring of one
// frequency step from the second to the corners the variance of that mean
// within the ring over its squared mean, averaged over the rings and times
// the four periodograms averaged. Dots as even as noise give about 0 dB;
// dots that line up give several dB.
inline double anisotropyDb(const Patch& patch, int left, int top, int n) {
  std::vector<double> power(static_cast<size_t>(n) * n, 0);
  for (int quarter = 0; quarter < 4; ++quarter) {
    const std::vector<double> one =
        periodogram(patch, left + n * (quarter % 2), top + n * (quarter / 2), n);
    for (size_t i = 0; i < power.size(); ++i) power[i] += one[i] / 4;
  }
  const int rings = static_cast<int>(n * 0.71) + 1;
  std::vector<double> sum(rings, 0), sum2(rings, 0), count(rings, 0);
  for (int ky = 0; ky < n; ++ky) {
    for (int kx = 0; kx < n; ++kx) {
      const double fx = kx <= n / 2 ? kx : kx - n, fy = ky <= n / 2 ? ky : ky - n;
      const int ring = static_cast<int>(std::lround(std::sqrt(fx * fx + fy * fy)));
      if (ring < 2 || ring >= rings) continue;
      sum[ring] += power[ky * n + kx];
      sum2[ring] += power[ky * n + kx] * power[ky * n + kx];
      count[ring] += 1;
    }
  }
  double ratios = 0;
  int used = 0;
  for (int ring = 2; ring < rings; ++ring) {
    if (count[ring] < 8 || sum[ring] <= 0) continue;
    const double m = sum[ring] / count[ring];
    ratios += (sum2[ring] / count[ring] - m * m) / (m * m);
    ++used;
  }
  return 10 * std::log10(4 * ratios / used);
}

}  // namespace kantero::testing
