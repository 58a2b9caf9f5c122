// SPDX-License-Identifier: Apache-2.0
// bench/quality's program: makes the test pictures, halftones them with
// every method of the driver (and the photo halftone with the published
// weights it started from) and reads the halftones of the other programs,
// renders all of them through the disc model of the printer's dot, and
// prints the scores. See bench/quality for how it is run.
//
//   photo_quality pictures FOLDER   writes FOLDER/<picture>.pgm and flats.pgm
//   photo_quality measure FOLDER    scores kantero's methods and the other
//                                   programs' FOLDER/<picture>.<program>.pbm
//   photo_quality figures FOLDER    writes the pictures of the document
//                                   doc/photo-halftone.md as PGM files
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "halftone/density.h"
#include "halftone/dot_model.h"
#include "halftone/dot_size_calibration.h"
#include "halftone/halftoner.h"
#include "halftone/photo_tables.h"
#include "halftone/photo_tone.h"
#include "pnm_files.h"
#include "published_weights.h"
#include "quality_figures.h"
#include "quality_measures.h"
#include "quality_pictures.h"

namespace kantero::bench {
namespace {

// Print at 300 dpi, seen from 30 cm.
constexpr double kDpi = 300, kDistanceCm = 30;

struct Method {
  std::string name;
  // For kantero's methods: the level table and a fresh halftoner, as the
  // driver uses them. For another program: the suffix of its files.
  LevelTable levels{};
  std::function<std::unique_ptr<Halftoner>()> halftoner;
  std::string peer;
};

DotPicture halftone(const Method& method, const GreyPicture& picture) {
  DotPicture dots{picture.width, picture.height, {}};
  dots.rows.resize(static_cast<size_t>(dots.rowBytes()) * dots.height);
  std::unique_ptr<Halftoner> halftoner = method.halftoner();
  std::vector<uint8_t> levels(kMaxHalftoneWidth + kLevelRowMargin);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) levels[x] = method.levels.levelOfGrey[picture.at(x, y)];
    halftoner->halftoneRow(y, levels.data(), picture.width, dots.row(y));
  }
  return dots;
}

DotPicture dotsOf(const Method& method, const GreyPicture& picture, const std::string& folder,
                  const std::string& name) {
  if (method.peer.empty()) return halftone(method, picture);
  DotPicture dots = readPbm(folder + "/" + name + "." + method.peer + ".pbm");
  if (dots.width != picture.width || dots.height != picture.height) {
    throw std::runtime_error(folder + "/" + name + "." + method.peer +
                             ".pbm is not the picture's size");
  }
  return dots;
}

std::vector<Method> methods() {
  std::vector<Method> list;
  auto ordered = [&list](const char* name, HalftoneMethod method) {
    list.push_back({name, levelTableForCurve(3, method),
                    [method] { return halftonerFor(method, kKnuthMatrix); }, ""});
  };
  ordered("Knuth", HalftoneMethod::kKnuth);
  ordered("Spiral", HalftoneMethod::kSpiral);
  ordered("Bayer", HalftoneMethod::kBayer);
  ordered("ErrorDiffusion", HalftoneMethod::kErrorDiffusion);
  ordered("Threshold", HalftoneMethod::kThreshold);
  list.push_back({"Photo", photoLevelTable(3), [] { return photoHalftoner(kDefaultDotSize); }, ""});
  // The photo halftone with the published weights, its tone measured for
  // them as the build measures the fitted ones.
  const DotCoverage& coverage = dotCoverage(kDefaultDotSize);
  const WeightTable published = readPublishedWeights(KANTERO_PUBLISHED_WEIGHTS);
  auto plan = std::make_shared<PhotoPlan>(
      planOfTone(coverage, published, measurePhotoTone(coverage, published)));
  list.push_back({"Photo published", photoLevelTable(3),
                  [plan] { return std::make_unique<PhotoHalftoner>(*plan); }, ""});
  list.push_back({"pgmtopbm -floyd", {}, nullptr, "pgmtopbm"});
  list.push_back({"pamditherbw", {}, nullptr, "pamditherbw"});
  list.push_back({"ImageMagick FS", {}, nullptr, "magick"});
  return list;
}

struct Scores {
  std::vector<double> sigma1, sigma2, csf;  // by picture
  double toneRms = 0, toneMax = 0;
  int toneMaxGrey = 0;
  double anisotropyMax = std::nan(""), anisotropyMean = std::nan("");
  int anisotropyMaxGrey = 0;
  double anisotropyAt[2] = {};  // greys 64 and 96
  std::string anisotropyOver;   // the greys above the goal of 1.5 dB, with their figures
  // On the text page: the printed grey of the letters' solid black pixels,
  // and of the white pixels beside them (within one pixel).
  double strokeGrey = 0, besideGrey = 0;
};

// The mean printed grey of the text page's pixels that are black, and of
// those white ones that touch a black or grey one.
void scoreStrokes(const GreyPicture& text, const std::vector<double>& printed, Scores& s) {
  double stroke = 0, beside = 0;
  int strokes = 0, besides = 0;
  for (int y = 1; y + 1 < text.height; ++y) {
    for (int x = 1; x + 1 < text.width; ++x) {
      const double p = printed[static_cast<size_t>(y) * text.width + x];
      if (text.at(x, y) == 0) {
        stroke += p;
        ++strokes;
      } else if (text.at(x, y) == 255) {
        bool touches = false;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) touches = touches || text.at(x + dx, y + dy) < 255;
        }
        if (touches) {
          beside += p;
          ++besides;
        }
      }
    }
  }
  s.strokeGrey = stroke / strokes;
  s.besideGrey = beside / besides;
}

double mean(const std::vector<double>& values, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += values[i];
  return sum / (to - from);
}

Scores score(const Method& method, const std::vector<TestPicture>& pictures,
             const GreyPicture& flats, const std::string& folder, const DotCoverage& coverage) {
  Scores s;
  for (const TestPicture& test : pictures) {
    const std::vector<double> printed =
        printedGrey(dotsOf(method, test.picture, folder, test.name), coverage);
    s.sigma1.push_back(blurredMse(test.picture, printed, 1));
    s.sigma2.push_back(blurredMse(test.picture, printed, 2));
    s.csf.push_back(csfMse(test.picture, printed, kDpi, kDistanceCm));
    if (test.name == "text") scoreStrokes(test.picture, printed, s);
  }
  const DotPicture flatDots = dotsOf(method, flats, folder, "flats");
  const FlatScores flat = scoreFlats(flatDots, printedGrey(flatDots, coverage));
  double squares = 0, anisotropy = 0;
  int counted = 0;
  for (int g = 0; g < 256; ++g) {
    const double error = flat.printedMean[g] - g;
    squares += error * error;
    if (std::fabs(error) > s.toneMax) {
      s.toneMax = std::fabs(error);
      s.toneMaxGrey = g;
    }
    const double a = flat.anisotropyDb[g];
    if (std::isnan(a)) continue;
    if (a > 1.5) {
      char over[32];
      std::snprintf(over, sizeof over, " %d (%.1f)", g, a);
      s.anisotropyOver += over;
    }
    anisotropy += a;
    ++counted;
    if (counted == 1 || a > s.anisotropyMax) {
      s.anisotropyMax = a;
      s.anisotropyMaxGrey = g;
    }
  }
  s.toneRms = std::sqrt(squares / 256);
  if (counted > 0) s.anisotropyMean = anisotropy / counted;
  s.anisotropyAt[0] = flat.anisotropyDb[64];
  s.anisotropyAt[1] = flat.anisotropyDb[96];
  return s;
}

// One decimal, or "-" for a patch without spread.
std::string decibels(double value) {
  if (std::isnan(value)) return "-";
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

int makePictures(const std::string& folder) {
  for (const TestPicture& test : testPictures(KANTERO_SAMPLE_FOLDER)) {
    writePgm(folder + "/" + test.name + ".pgm", test.picture);
  }
  writePgm(folder + "/flats.pgm", flatSheet());
  return 0;
}

// The same crop of the sunset (its stone table) and of the text page by
// Knuth, ErrorDiffusion and Photo (and the text by Threshold too), drawn as
// 1.41-pitch discs four pixels a dot; and the calibration page for a page
// 1200 dots wide, its dots as the 1.41 model prints them, a pixel a dot.
int makeFigures(const std::string& folder) {
  const std::vector<TestPicture> pictures = testPictures(KANTERO_SAMPLE_FOLDER);
  const std::vector<Method> list = methods();
  const double diameter = dotDiameter(kDefaultDotSize);
  auto panels = [&](const GreyPicture& picture, int left, int top,
                    const std::vector<size_t>& chosen) {
    constexpr int kSide = 128, kScale = 4;
    std::vector<Panel> out{{"PICTURE", enlarged(picture, left, top, kSide, kScale)}};
    for (size_t m : chosen) {
      out.push_back({list[m].name,
                     drawnDots(halftone(list[m], picture), left, top, kSide, diameter, kScale)});
    }
    return figure(out);
  };
  writePgm(folder + "/photo-halftone-crop.pgm", panels(pictures[0].picture, 760, 470, {0, 3, 5}));
  writePgm(folder + "/photo-halftone-text.pgm", panels(pictures[4].picture, 16, 16, {3, 5, 4}));

  DotSizeCalibration calibration(1200);
  DotPicture page{calibration.width(), calibration.height(), {}};
  page.rows.resize(static_cast<size_t>(page.rowBytes()) * page.height);
  for (int y = 0; y < page.height; ++y) calibration.dotRow(y, page.row(y));
  const std::vector<double> printed = printedGrey(page, dotCoverage(kDefaultDotSize));
  GreyPicture shown{page.width, page.height, std::vector<uint8_t>(printed.size())};
  for (size_t i = 0; i < printed.size(); ++i)
    shown.grey[i] = static_cast<uint8_t>(std::lround(printed[i]));
  writePgm(folder + "/photo-halftone-calibration.pgm", shown);
  return 0;
}

// Each method, and Photo at each dot size setting, printed by printers of
// each dot size: tone RMS over the flat patches and blur sigma 1 and 2 of
// the photographs; and the anisotropy of Photo's patches at each setting.
void printByRealDot(const std::vector<Method>& list, const std::vector<TestPicture>& pictures,
                    const GreyPicture& flats) {
  std::printf(
      "\nby the printer's real dot (columns): tone RMS / blur sigma 1 / blur sigma 2 (mean of\n"
      "the photographs), for kantero's methods and Photo set for each dot size; and the\n"
      "anisotropy of each setting's patches, worst and mean\n");
  std::printf("%-16s", "method");
  for (int real = 0; real < kDotSizeCount; ++real) {
    std::printf(" %20s", dotSizeName(static_cast<DotSize>(real)));
  }
  std::printf(" %14s\n", "aniso");
  std::vector<Method> rows(list.begin(), list.begin() + 5);
  for (int setting = 0; setting < kDotSizeCount; ++setting) {
    const DotSize size = static_cast<DotSize>(setting);
    rows.push_back({std::string("Photo ") + dotSizeName(size), photoLevelTable(3),
                    [size] { return photoHalftoner(size); }, ""});
  }
  for (const Method& method : rows) {
    const DotPicture dots = halftone(method, flats);
    std::vector<DotPicture> photos;
    for (size_t p = 0; p < 2; ++p) photos.push_back(halftone(method, pictures[p].picture));
    std::printf("%-16s", method.name.c_str());
    FlatScores flat{};
    for (int real = 0; real < kDotSizeCount; ++real) {
      const DotCoverage& coverage = dotCoverage(static_cast<DotSize>(real));
      flat = scoreFlats(dots, printedGrey(dots, coverage));
      double squares = 0;
      for (int g = 0; g < 256; ++g) {
        squares += (flat.printedMean[g] - g) * (flat.printedMean[g] - g);
      }
      double sigma1 = 0, sigma2 = 0;
      for (size_t p = 0; p < 2; ++p) {
        const std::vector<double> printed = printedGrey(photos[p], coverage);
        sigma1 += blurredMse(pictures[p].picture, printed, 1) / 2;
        sigma2 += blurredMse(pictures[p].picture, printed, 2) / 2;
      }
      char cell[64];
      std::snprintf(cell, sizeof cell, "%.2f / %.0f / %.1f", std::sqrt(squares / 256), sigma1,
                    sigma2);
      std::printf(" %20s", cell);
    }
    double largest = 0, sum = 0;
    int counted = 0;
    for (double a : flat.anisotropyDb) {
      if (std::isnan(a)) continue;
      largest = counted == 0 ? a : std::max(largest, a);
      sum += a;
      ++counted;
    }
    if (counted == 0) {
      std::printf(" %14s\n", "-");
    } else {
      std::printf(" %6.1f / %4.1f\n", largest, sum / counted);
    }
  }
}

// The anisotropy measure on patterns whose answer is known: white noise at
// every share reads 0 dB within its scatter; dots that come in vertical
// pairs (every dot of a white noise with the one below it inked too) read
// well above it.
void printMeasureCheck() {
  std::mt19937 random(20250101);
  std::uniform_real_distribution<double> uniform(0, 1);
  auto sheet = [&](bool pairs) {
    DotPicture dots{kFlatSide * kFlatColumns, kFlatSide * 256 / kFlatColumns, {}};
    dots.rows.assign(static_cast<size_t>(dots.rowBytes()) * dots.height, 0);
    auto ink = [&](int x, int y) {
      if (y < dots.height) dots.row(y)[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
    };
    for (int g = 0; g < 256; ++g) {
      const double share = std::clamp((255 - g) / 255.0, 0.02, 0.98);
      const int left = (g % kFlatColumns) * kFlatSide, top = (g / kFlatColumns) * kFlatSide;
      for (int y = 0; y < kFlatSide; ++y) {
        for (int x = 0; x < kFlatSide; ++x) {
          if (uniform(random) >= (pairs ? share / 2 : share)) continue;
          ink(left + x, top + y);
          if (pairs && y + 1 < kFlatSide) ink(left + x, top + y + 1);
        }
      }
    }
    const std::vector<double> printed(static_cast<size_t>(dots.width) * dots.height, 128);
    const FlatScores flat = scoreFlats(dots, printed);
    double largest = -99, sum = 0;
    for (double a : flat.anisotropyDb) {
      largest = std::max(largest, a);
      sum += a;
    }
    std::printf("  %-44s mean %5.2f dB, largest %5.2f dB\n",
                pairs ? "white noise in vertical pairs, every share" : "white noise, every share",
                sum / 256, largest);
  };
  std::printf("\nthe anisotropy measure on known patterns\n");
  sheet(false);
  sheet(true);
}

int measure(const std::string& folder) {
  const std::vector<TestPicture> pictures = testPictures(KANTERO_SAMPLE_FOLDER);
  const GreyPicture flats = flatSheet();
  const std::vector<Method> list = methods();
  const DotCoverage& model = dotCoverage(kDefaultDotSize);
  std::vector<Scores> all;
  for (const Method& method : list) all.push_back(score(method, pictures, flats, folder, model));

  std::printf("Print quality through the disc model of a %s-pitch dot, at one dot a pixel\n",
              dotSizeName(kDefaultDotSize));
  std::printf("(kantero's methods at the driver's default density 3; grey steps of 0..255)\n\n");
  std::printf(
      "blur MSE, sigma 1 / sigma 2 dots, and CSF-weighted MSE (300 dpi, 30 cm), by picture\n");
  std::printf("%-16s", "method");
  for (const TestPicture& test : pictures) std::printf(" %22s", test.name.c_str());
  std::printf("\n");
  for (size_t m = 0; m < list.size(); ++m) {
    std::printf("%-16s", list[m].name.c_str());
    for (size_t p = 0; p < pictures.size(); ++p) {
      char cell[64];
      std::snprintf(cell, sizeof cell, "%.0f / %.1f / %.0f", all[m].sigma1[p], all[m].sigma2[p],
                    all[m].csf[p]);
      std::printf(" %22s", cell);
    }
    std::printf("\n");
  }
  std::printf(
      "\nsummary (blur and CSF: mean over the two photographs; tone: flat patches of all\n");
  std::printf(
      "256 greys, border of %d dots left out; anisotropy: Ulichney's, of the same patches,\n",
      kFlatBorder);
  std::printf(
      "0 dB as even as noise; '-' where a patch's dots repeat exactly, leaving no spread to "
      "measure)\n");
  std::printf("%-16s %8s %8s %8s %9s %14s %16s %8s %10s\n", "method", "sigma1", "sigma2", "CSF",
              "tone RMS", "tone max (at)", "aniso max (at)", "mean", "g64 / g96");
  for (size_t m = 0; m < list.size(); ++m) {
    const Scores& s = all[m];
    char toneMax[32], anisotropyMax[32], at[32];
    std::snprintf(toneMax, sizeof toneMax, "%.2f (%d)", s.toneMax, s.toneMaxGrey);
    std::snprintf(anisotropyMax, sizeof anisotropyMax, "%s dB (%d)",
                  decibels(s.anisotropyMax).c_str(), s.anisotropyMaxGrey);
    std::snprintf(at, sizeof at, "%s / %s", decibels(s.anisotropyAt[0]).c_str(),
                  decibels(s.anisotropyAt[1]).c_str());
    std::printf("%-16s %8.1f %8.2f %8.0f %9.2f %14s %16s %8s %10s\n", list[m].name.c_str(),
                mean(s.sigma1, 0, 2), mean(s.sigma2, 0, 2), mean(s.csf, 0, 2), s.toneRms, toneMax,
                anisotropyMax, decibels(s.anisotropyMean).c_str(), at);
  }

  std::printf(
      "\ntext: printed grey of the letters' black pixels (0 asked) and of the white pixels\n");
  std::printf("beside them (255 asked)\n");
  for (size_t m = 0; m < list.size(); ++m) {
    std::printf("%-16s %8.1f %8.1f\n", list[m].name.c_str(), all[m].strokeGrey, all[m].besideGrey);
  }

  // The goals of the photo halftone.
  const size_t photo = 5;  // and the published weights at 6
  const Scores& p = all[photo];
  bool beatsPeers[4] = {true, true, true, true};
  for (size_t m = 0; m < list.size(); ++m) {
    if (list[m].peer.empty()) continue;
    const Scores& o = all[m];
    beatsPeers[0] = beatsPeers[0] && mean(p.sigma1, 0, 2) < mean(o.sigma1, 0, 2);
    beatsPeers[1] = beatsPeers[1] && mean(p.sigma2, 0, 2) < mean(o.sigma2, 0, 2);
    beatsPeers[2] = beatsPeers[2] && p.toneRms < o.toneRms;
    beatsPeers[3] = beatsPeers[3] && p.anisotropyMax < o.anisotropyMax;
  }
  auto goal = [](const char* what, double value, double limit, bool better) {
    std::printf("  %-44s %8.2f  %s\n", what, value, value <= limit && better ? "met" : "MISSED");
  };
  std::printf("\ngoals of Photo (each also better than every other program)\n");
  goal("blur MSE sigma 1 at most 70", mean(p.sigma1, 0, 2), 70, beatsPeers[0]);
  goal("blur MSE sigma 2 at most 5", mean(p.sigma2, 0, 2), 5, beatsPeers[1]);
  goal("tone RMS at most 0.5 grey steps", p.toneRms, 0.5, beatsPeers[2]);
  goal("anisotropy at most 1.5 dB at every grey", p.anisotropyMax, 1.5, beatsPeers[3]);
  if (!p.anisotropyOver.empty()) std::printf("  greys above 1.5 dB:%s\n", p.anisotropyOver.c_str());

  printByRealDot(list, pictures, flats);
  printMeasureCheck();
  return 0;
}

}  // namespace
}  // namespace kantero::bench

int main(int argc, char** argv) {
  const std::string command = argc == 3 ? argv[1] : "";
  if (command != "pictures" && command != "measure" && command != "figures") {
    std::fprintf(stderr, "usage: photo_quality pictures|measure|figures FOLDER\n");
    return 2;
  }
  try {
    if (command == "pictures") return kantero::bench::makePictures(argv[2]);
    if (command == "figures") return kantero::bench::makeFigures(argv[2]);
    return kantero::bench::measure(argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "photo_quality: %s\n", e.what());
    return 1;
  }
}
