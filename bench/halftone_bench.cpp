// The hot paths of a page: halftoning one row (each method) and packing it,
// on rows of 2400 dots of a real photograph, and a whole A4 page of
// 2400 x 3100 dots through both.
#include <cstring>
#include <vector>

#include "benchmark/benchmark.h"
#include "common/state.h"
#include "halftone/dither.h"
#include "photo_rows.h"
#include "printer/raster_line.h"

namespace kantero::bench {
namespace {

constexpr int kWidth = 2400;
constexpr int kRows = 3100;

const std::vector<uint8_t>& page() {
  static const std::vector<uint8_t> levels = photoLevelRows(kWidth, kRows);
  return levels;
}

void setUpMethod(int16_t method) {
  clearState();
  state.run.ditherPattern = method;
  state.run.printWidth = kWidth;
  if (method == 1) useDitherMatrix(kKnuthMatrix);
  if (method == 2) useDitherMatrix(kSpiralMatrix);
  if (method == 3) useDitherMatrix(kBayerMatrix);
}

void loadRow(int row) {
  std::memcpy(state.levelLine, page().data() + static_cast<size_t>(row % kRows) * kWidth, kWidth);
}

// One row of 2400 dots per iteration, walking down the photograph; the
// time includes copying the row's 2400 levels into place.
void BM_HalftoneRow(benchmark::State& s) {
  const std::vector<uint8_t>& levels = page();
  setUpMethod(static_cast<int16_t>(s.range(0)));
  int16_t row = 0;
  for (auto _ : s) {
    std::memcpy(state.levelLine, levels.data() + static_cast<size_t>(row) * kWidth, kWidth);
    halftoneRow(row);
    benchmark::DoNotOptimize(state.dotRow);
    row = static_cast<int16_t>((row + 1) % kRows);
  }
  s.SetItemsProcessed(s.iterations() * kWidth);
  s.SetLabel("items = dots");
}
BENCHMARK(BM_HalftoneRow)->DenseRange(1, 4)->ArgName("method");

// Packs the halftoned rows of the photograph (300 bytes each).
void BM_PackRow(benchmark::State& s) {
  setUpMethod(static_cast<int16_t>(s.range(0)));
  std::vector<std::vector<uint8_t>> rows;
  for (int16_t r = 0; r < 256; ++r) {
    loadRow(r * 12);
    halftoneRow(r);
    rows.emplace_back(state.dotRow, state.dotRow + kWidth / 8);
  }
  uint8_t out[400];
  size_t i = 0;
  for (auto _ : s) {
    benchmark::DoNotOptimize(packRow(rows[i].data(), kWidth / 8, out));
    benchmark::ClobberMemory();
    i = (i + 1) % rows.size();
  }
  s.SetBytesProcessed(s.iterations() * (kWidth / 8));
  s.SetItemsProcessed(s.iterations() * (kWidth / 8));
  s.SetLabel("items = input bytes");
}
BENCHMARK(BM_PackRow)->Arg(3)->Arg(4)->ArgName("method");

// A whole A4 page: 3100 rows halftoned and packed.
void BM_A4Page(benchmark::State& s) {
  const std::vector<uint8_t>& levels = page();
  uint8_t out[400];
  for (auto _ : s) {
    setUpMethod(static_cast<int16_t>(s.range(0)));
    for (int16_t r = 0; r < kRows; ++r) {
      std::memcpy(state.levelLine, levels.data() + static_cast<size_t>(r) * kWidth, kWidth);
      halftoneRow(r);
      benchmark::DoNotOptimize(packRow(state.dotRow, kWidth / 8, out));
    }
  }
  s.SetItemsProcessed(s.iterations() * kWidth * kRows);
  s.SetLabel("items = dots");
}
BENCHMARK(BM_A4Page)->DenseRange(1, 4)->ArgName("method")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kantero::bench

BENCHMARK_MAIN();
