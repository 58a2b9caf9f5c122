// SPDX-License-Identifier: Apache-2.0
// Measures the tables of the photo halftone at build time and writes them
// as C++ source (photo_tables.inc), so that the tone the halftoner prints
// follows from its own code and the dot model, never from numbers typed in.
//
//   make_photo_tables WEIGHTS.tsv OUTPUT.inc
//
// WEIGHTS.tsv is the table of error weights and threshold modulation for
// each dot size (photo_weights.tsv, fitted by bench/fit_photo_weights): one
// row per share of inked dots 0..255, each the row number and then, for
// each dot size in the order of DotSize, the weight ahead, the weight
// behind below and the noise; lines starting with # are its notes. For each
// dot size the tool measures the coverage of a cell for every 3 x 3
// pattern of discs, and the tone tables of its weights (photo_tone.h). The
// four dot sizes are measured at the same time, one thread each.
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "halftone/dot_model.h"
#include "halftone/photo_tone.h"
#include "halftone/table_file.h"

namespace kantero {
namespace {

// The tables of the file, one per dot size; false when the file does not
// hold rows 0..255 in order, each of 1 + 3 * kDotSizeCount whole numbers
// with weights that sum to at most kWeightOne.
bool readWeights(const char* path, std::vector<WeightTable>& tables) {
  std::vector<std::string> lines;
  if (!readTableRows(path, lines)) return false;
  tables.assign(kDotSizeCount, WeightTable{});
  int rows = 0;
  for (const std::string& line : lines) {
    std::istringstream fields(line);
    int row = -1;
    if (!(fields >> row) || row != rows || rows >= 256) return false;
    for (WeightTable& table : tables) {
      int ahead, behindBelow, noise;
      if (!(fields >> ahead >> behindBelow >> noise) || ahead < 0 || behindBelow < 0 ||
          ahead + behindBelow > kWeightOne || noise < 0 || noise > 4 * kPhotoOne) {
        return false;
      }
      table[static_cast<size_t>(row)] = {static_cast<uint16_t>(ahead),
                                         static_cast<uint16_t>(behindBelow),
                                         static_cast<uint16_t>(noise)};
    }
    ++rows;
  }
  return rows == 256;
}

struct Measured {
  DotCoverage coverage;
  PhotoTone tone;
};

void measure(const WeightTable& weights, DotSize size, Measured& out) {
  out.coverage = measureDotCoverage(dotDiameter(size));
  out.tone = measurePhotoTone(out.coverage, weights);
}

void writeArray(std::FILE* out, const uint16_t* values, int count) {
  for (int i = 0; i < count; ++i)
    std::fprintf(out, "%s%u,", i % 16 == 0 ? "\n      " : " ", values[i]);
}

}  // namespace
}  // namespace kantero

int main(int argc, char** argv) {
  using namespace kantero;
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_photo_tables WEIGHTS.tsv OUTPUT.inc\n");
    return 2;
  }
  std::vector<WeightTable> weights;
  if (!readWeights(argv[1], weights)) {
    std::fprintf(stderr,
                 "make_photo_tables: %s does not hold the 256 rows of weights of every dot size\n",
                 argv[1]);
    return 1;
  }
  std::vector<Measured> measured(kDotSizeCount);
  std::vector<std::thread> threads;
  for (int s = 0; s < kDotSizeCount; ++s) {
    threads.emplace_back(measure, std::cref(weights[s]), static_cast<DotSize>(s),
                         std::ref(measured[s]));
  }
  for (std::thread& thread : threads) thread.join();

  const std::string temporary = std::string(argv[2]) + ".new";
  std::FILE* out = std::fopen(temporary.c_str(), "w");
  if (out == nullptr) {
    std::perror(temporary.c_str());
    return 1;
  }
  std::fprintf(out, "// Made by make_photo_tables from %s: do not edit.\n\n", argv[1]);
  std::fprintf(out, "const WeightTable kWeights[kDotSizeCount] = {");
  for (const WeightTable& table : weights) {
    std::fprintf(out, "\n    {{");
    for (const PhotoWeights& row : table) {
      std::fprintf(out, "\n        {%u, %u, %u},", row.ahead, row.behindBelow, row.noise);
    }
    std::fprintf(out, "\n    }},");
  }
  std::fprintf(out, "\n};\n\nconst DotCoverage kCoverage[kDotSizeCount] = {");
  for (const Measured& m : measured) {
    std::fprintf(out, "\n    {{");
    writeArray(out, m.coverage.ofPattern, 512);
    std::fprintf(out, "\n    }},");
  }
  std::fprintf(out, "\n};\n\nconst PhotoTone kTone[kDotSizeCount] = {");
  for (const Measured& m : measured) {
    std::fprintf(out, "\n    {\n     {");
    writeArray(out, m.tone.toneGrey64, 256);
    std::fprintf(out, "\n     },\n     {");
    writeArray(out, m.tone.inkShare, 256);
    std::fprintf(out, "\n     }},");
  }
  std::fprintf(out, "\n};\n");
  if (std::fclose(out) != 0 || std::rename(temporary.c_str(), argv[2]) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
