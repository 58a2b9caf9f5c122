// SPDX-License-Identifier: Apache-2.0
#include "quality_measures.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <stdexcept>

#include "quality_pictures.h"

namespace kantero::bench {
namespace {

// One pass of a normalised kernel along rows (step 1) or columns (step
// width), the edges repeated.
void convolve(std::vector<double>& values, int width, int height, const std::vector<double>& kernel,
              bool alongRows) {
  const int radius = static_cast<int>(kernel.size() / 2);
  const int length = alongRows ? width : height, lines = alongRows ? height : width;
  std::vector<double> line(length), out(length);
  for (int l = 0; l < lines; ++l) {
    auto index = [&](int i) {
      return alongRows ? static_cast<size_t>(l) * width + i : static_cast<size_t>(i) * width + l;
    };
    for (int i = 0; i < length; ++i) line[i] = values[index(i)];
    for (int i = 0; i < length; ++i) {
      double sum = 0;
      for (int k = -radius; k <= radius; ++k) {
        const int j = std::clamp(i + k, 0, length - 1);
        sum += kernel[k + radius] * line[j];
      }
      out[i] = sum;
    }
    for (int i = 0; i < length; ++i) values[index(i)] = out[i];
  }
}

void blur(std::vector<double>& values, int width, int height, double sigma) {
  const int radius = static_cast<int>(std::ceil(4 * sigma));
  std::vector<double> kernel(2 * radius + 1);
  double total = 0;
  for (int k = -radius; k <= radius; ++k)
    total += kernel[k + radius] = std::exp(-k * k / (2 * sigma * sigma));
  for (double& w : kernel) w /= total;
  convolve(values, width, height, kernel, true);
  convolve(values, width, height, kernel, false);
}

// The power spectrum of `values` (height x width): out[ky][kx] for kx in
// 0..width/2, and how many times each entry stands in the full spectrum.
struct HalfSpectrum {
  int width, height, columns;
  std::vector<double> power;
  double weight(int kx) const { return kx == 0 || (width % 2 == 0 && kx == width / 2) ? 1 : 2; }
  // Frequency in cycles a dot.
  double frequency(int ky, int kx) const {
    const double fy = (ky <= height / 2 ? ky : ky - height) / static_cast<double>(height);
    const double fx = kx / static_cast<double>(width);
    return std::sqrt(fx * fx + fy * fy);
  }
};

// FFTW's planner is not thread-safe; executing a plan is. Each thread
// keeps the plans and buffers of the last few sizes it transformed, since
// the fitting tool transforms squares of two sizes many thousand times.
std::mutex fftwPlanner;

class Transform {
 public:
  Transform() = default;
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;
  ~Transform() { release(); }

  bool fits(int width, int height) const { return width == width_ && height == height_; }
  // Ready for a height x width transform; throws when memory runs out.
  void prepare(int width, int height) {
    if (width == width_ && height == height_) return;
    release();
    const size_t columns = static_cast<size_t>(width / 2 + 1);
    in_ = fftw_alloc_real(static_cast<size_t>(width) * height);
    out_ = fftw_alloc_complex(columns * height);
    if (in_ == nullptr || out_ == nullptr) throw std::runtime_error("out of memory for the FFT");
    std::lock_guard<std::mutex> lock(fftwPlanner);
    plan_ = fftw_plan_dft_r2c_2d(height, width, in_, out_, FFTW_ESTIMATE);
    width_ = width;
    height_ = height;
  }
  double* in() { return in_; }
  const fftw_complex* run() {
    fftw_execute(plan_);
    return out_;
  }

 private:
  void release() {
    if (plan_ != nullptr) {
      std::lock_guard<std::mutex> lock(fftwPlanner);
      fftw_destroy_plan(plan_);
    }
    fftw_free(in_);
    fftw_free(out_);
    plan_ = nullptr;
    in_ = nullptr;
    out_ = nullptr;
    width_ = height_ = 0;
  }
  int width_ = 0, height_ = 0;
  double* in_ = nullptr;
  fftw_complex* out_ = nullptr;
  fftw_plan plan_ = nullptr;
};

HalfSpectrum powerSpectrum(const std::vector<double>& values, int width, int height) {
  constexpr int kKept = 3;
  thread_local Transform transforms[kKept];
  thread_local int nextToReplace = 0;
  Transform* found = nullptr;
  for (Transform& t : transforms) {
    if (t.fits(width, height)) found = &t;
  }
  if (found == nullptr) {
    found = &transforms[nextToReplace];
    nextToReplace = (nextToReplace + 1) % kKept;
  }
  Transform& transform = *found;
  HalfSpectrum spectrum{width, height, width / 2 + 1, {}};
  transform.prepare(width, height);
  double* in = transform.in();
  for (size_t i = 0; i < values.size(); ++i) in[i] = values[i];
  const fftw_complex* out = transform.run();
  spectrum.power.resize(static_cast<size_t>(spectrum.columns) * height);
  for (size_t i = 0; i < spectrum.power.size(); ++i)
    spectrum.power[i] = out[i][0] * out[i][0] + out[i][1] * out[i][1];
  return spectrum;
}

double mannosSakrison(double cyclesPerDegree) {
  const double f = 0.114 * cyclesPerDegree;
  return 2.6 * (0.0192 + f) * std::exp(-std::pow(f, 1.1));
}

// Bartlett's estimate of the power spectrum: the mean of the periodograms
// of the kSegments x kSegments squares of the patch, each with its own mean
// taken out. The anisotropy of a ring is the variance of the estimate
// within the ring over the square of its mean; averaging K periodograms
// divides that of noise by K, so it is multiplied by K: a pattern as
// isotropic as noise reads 0 dB, and dots that line up read well above.
constexpr int kSegments = 2;

}  // namespace

double anisotropyDb(const std::vector<double>& dots, int side) {
  const int segment = side / kSegments;
  const int columns = segment / 2 + 1;
  std::vector<double> power(static_cast<size_t>(segment) * columns, 0);
  HalfSpectrum shape{segment, segment, columns, {}};
  std::vector<double> values(static_cast<size_t>(segment) * segment);
  for (int sy = 0; sy < kSegments; ++sy) {
    for (int sx = 0; sx < kSegments; ++sx) {
      double sum = 0;
      for (int y = 0; y < segment; ++y) {
        for (int x = 0; x < segment; ++x) {
          sum += values[y * segment + x] =
              dots[static_cast<size_t>(sy * segment + y) * side + sx * segment + x];
        }
      }
      for (double& v : values) v -= sum / values.size();
      const HalfSpectrum one = powerSpectrum(values, segment, segment);
      for (size_t i = 0; i < power.size(); ++i) power[i] += one.power[i] / (kSegments * kSegments);
    }
  }
  // Rings of one frequency step out to the corners of the spectrum (the
  // diagonal reaches 0.71 cycles a dot); rings of fewer than 8 entries
  // say too little and are left out.
  const int rings = static_cast<int>(segment * 0.71) + 1;
  std::vector<double> sum(rings, 0), sum2(rings, 0), count(rings, 0);
  for (int ky = 0; ky < segment; ++ky) {
    for (int kx = 0; kx < columns; ++kx) {
      const int ring = static_cast<int>(std::lround(shape.frequency(ky, kx) * segment));
      if (ring < 2 || ring >= rings) continue;
      const double p = power[static_cast<size_t>(ky) * columns + kx] / (segment * segment);
      const double w = shape.weight(kx);
      sum[ring] += w * p;
      sum2[ring] += w * p * p;
      count[ring] += w;
    }
  }
  double ratios = 0;
  int used = 0;
  for (int ring = 2; ring < rings; ++ring) {
    if (count[ring] < 8) continue;
    const double mean = sum[ring] / count[ring];
    if (mean <= 1e-12) continue;
    const double variance = sum2[ring] / count[ring] - mean * mean;
    ratios += variance / (mean * mean);
    ++used;
  }
  if (used == 0) return std::numeric_limits<double>::quiet_NaN();
  return 10 * std::log10(ratios / used * kSegments * kSegments);
}

// By Parseval, the variance of the blurred square is the sum over its
// spectrum of the power times the blur's squared gain, exp(-4 pi^2
// sigma^2 f^2) at f cycles a dot, over side^4.
double blurredVariance(const std::vector<double>& grey, int side, double sigma) {
  double mean = 0;
  for (double g : grey) mean += g;
  mean /= static_cast<double>(grey.size());
  std::vector<double> centred(grey.size());
  for (size_t i = 0; i < grey.size(); ++i) centred[i] = grey[i] - mean;
  const HalfSpectrum spectrum = powerSpectrum(centred, side, side);
  const double pi = std::acos(-1.0);
  double sum = 0;
  for (int ky = 0; ky < side; ++ky) {
    for (int kx = 0; kx < spectrum.columns; ++kx) {
      const double f = spectrum.frequency(ky, kx);
      sum += spectrum.weight(kx) * std::exp(-4 * pi * pi * sigma * sigma * f * f) *
             spectrum.power[static_cast<size_t>(ky) * spectrum.columns + kx];
    }
  }
  const double n = static_cast<double>(side) * side;
  return sum / (n * n);
}

std::vector<double> printedGrey(const DotPicture& dots, const DotCoverage& coverage) {
  std::vector<double> grey(static_cast<size_t>(dots.width) * dots.height);
  std::vector<uint16_t> covered(dots.width);
  for (int y = 0; y < dots.height; ++y) {
    printedRow(coverage, y > 0 ? dots.row(y - 1) : nullptr, dots.row(y),
               y + 1 < dots.height ? dots.row(y + 1) : nullptr, dots.width, covered.data());
    for (int x = 0; x < dots.width; ++x) {
      grey[static_cast<size_t>(y) * dots.width + x] =
          255.0 * (1.0 - covered[x] / static_cast<double>(kFullCoverage));
    }
  }
  return grey;
}

double blurredMse(const GreyPicture& picture, const std::vector<double>& printed, double sigma) {
  std::vector<double> original(picture.grey.begin(), picture.grey.end()), print = printed;
  blur(original, picture.width, picture.height, sigma);
  blur(print, picture.width, picture.height, sigma);
  double sum = 0;
  for (size_t i = 0; i < print.size(); ++i)
    sum += (print[i] - original[i]) * (print[i] - original[i]);
  return sum / print.size();
}

double csfMse(const GreyPicture& picture, const std::vector<double>& printed, double dpi,
              double distanceCm) {
  const double pi = std::acos(-1.0);
  // Dots a degree of the eye spans at that distance.
  const double dotsPerDegree = 2 * distanceCm * std::tan(pi / 360) / 2.54 * dpi;
  std::vector<double> difference(printed.size());
  for (size_t i = 0; i < printed.size(); ++i) difference[i] = printed[i] - picture.grey[i];
  const HalfSpectrum spectrum = powerSpectrum(difference, picture.width, picture.height);
  double sum = 0;
  for (int ky = 0; ky < spectrum.height; ++ky) {
    for (int kx = 0; kx < spectrum.columns; ++kx) {
      const double h = mannosSakrison(spectrum.frequency(ky, kx) * dotsPerDegree);
      sum += spectrum.weight(kx) * h * h *
             spectrum.power[static_cast<size_t>(ky) * spectrum.columns + kx];
    }
  }
  const double n = static_cast<double>(printed.size());
  return sum / (n * n);
}

FlatScores scoreFlats(const DotPicture& sheet, const std::vector<double>& printed) {
  FlatScores scores;
  constexpr int kInside = kFlatSide - 2 * kFlatBorder;
  std::vector<double> dots(kInside * kInside);
  for (int g = 0; g < 256; ++g) {
    const int left = (g % kFlatColumns) * kFlatSide + kFlatBorder;
    const int top = (g / kFlatColumns) * kFlatSide + kFlatBorder;
    double sum = 0, inked = 0;
    for (int y = 0; y < kInside; ++y) {
      for (int x = 0; x < kInside; ++x) {
        sum += printed[static_cast<size_t>(top + y) * sheet.width + left + x];
        const double dot = sheet.inked(left + x, top + y) ? 1 : 0;
        dots[y * kInside + x] = dot;
        inked += dot;
      }
    }
    scores.printedMean[g] = sum / (kInside * kInside);
    const double share = inked / (kInside * kInside);
    for (double& dot : dots) dot -= share;
    scores.anisotropyDb[g] = anisotropyDb(dots, kInside);
  }
  return scores;
}

}  // namespace kantero::bench
