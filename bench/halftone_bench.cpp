// SPDX-License-Identifier: Apache-2.0
// The hot paths of a page: halftoning one row (each method) and packing it,
// on rows of 2400 dots of a real photograph, and a whole A4 page of
// 2400 x 3100 dots through both. Method 5 is the photo halftone, on the
// photograph's rows through its own level table.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "benchmark/benchmark.h"
#include "halftone/halftoner.h"
#include "halftone/photo_tables.h"
#include "halftone/wavefront_error_diffusion.h"
#include "photo_rows.h"
#include "printer/pack_bits.h"

namespace kantero::bench {
namespace {

constexpr int kWidth = 2400;
constexpr int kRows = 3100;

constexpr int64_t kPhoto = 5;

const std::vector<uint8_t>& page() {
  static const std::vector<uint8_t> levels = photoLevelRows(kWidth, kRows);
  return levels;
}

const std::vector<uint8_t>& photoPage() {
  static const std::vector<uint8_t> levels = [] {
    std::vector<uint8_t> grey = photoGreyRows(kWidth, kRows);
    const LevelTable table = photoLevelTable(3);
    for (uint8_t& v : grey) v = table.levelOfGrey[v];
    return grey;
  }();
  return levels;
}

const std::vector<uint8_t>& page(int64_t method) { return method == kPhoto ? photoPage() : page(); }

// A row of levels with the margin the halftoners read, and its dots, as the
// page loop holds them.
struct Row {
  alignas(64) uint8_t levels[kMaxHalftoneWidth + kLevelRowMargin] = {};
  alignas(64) uint8_t dots[(kMaxHalftoneWidth + 7) / 8] = {};
  void load(int row, int64_t method = 1) {
    std::memcpy(levels, page(method).data() + static_cast<size_t>(row % kRows) * kWidth, kWidth);
  }
};

std::unique_ptr<Halftoner> halftoner(int64_t method) {
  if (method == kPhoto) return photoHalftoner(kDefaultDotSize);
  return halftonerFor(static_cast<HalftoneMethod>(method), kKnuthMatrix);
}

// One row of 2400 dots per iteration, walking down the photograph; the
// time includes copying the row's 2400 levels into place.
void BM_HalftoneRow(benchmark::State& s) {
  page(s.range(0));
  std::unique_ptr<Halftoner> method = halftoner(s.range(0));
  Row row;
  int r = 0;
  for (auto _ : s) {
    row.load(r, s.range(0));
    method->halftoneRow(r, row.levels, kWidth, row.dots);
    benchmark::DoNotOptimize(row.dots);
    r = (r + 1) % kRows;
  }
  s.SetItemsProcessed(s.iterations() * kWidth);
  s.SetLabel("items = dots");
}
BENCHMARK(BM_HalftoneRow)->DenseRange(1, 5)->ArgName("method");

// Packs the halftoned rows of the photograph (300 bytes each).
void BM_PackRow(benchmark::State& s) {
  std::unique_ptr<Halftoner> method = halftoner(s.range(0));
  std::vector<std::vector<uint8_t>> rows;
  Row row;
  for (int r = 0; r < 256; ++r) {
    row.load(r * 12);
    method->halftoneRow(r, row.levels, kWidth, row.dots);
    rows.emplace_back(row.dots, row.dots + kWidth / 8);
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

// A whole A4 page: 3100 rows halftoned and packed, by a fresh halftoner.
void BM_A4Page(benchmark::State& s) {
  page(s.range(0));
  uint8_t out[400];
  Row row;
  for (auto _ : s) {
    std::unique_ptr<Halftoner> method = halftoner(s.range(0));
    for (int r = 0; r < kRows; ++r) {
      row.load(r, s.range(0));
      method->halftoneRow(r, row.levels, kWidth, row.dots);
      benchmark::DoNotOptimize(packRow(row.dots, kWidth / 8, out));
    }
  }
  s.SetItemsProcessed(s.iterations() * kWidth * kRows);
  s.SetLabel("items = dots");
}
BENCHMARK(BM_A4Page)->DenseRange(1, 5)->ArgName("method")->Unit(benchmark::kMillisecond);

// The same page by error diffusion on several threads (the argument), in
// bands of 128 rows, each band's levels copied into place and its rows
// packed after it, as a page loop would.
void BM_A4PageWavefront(benchmark::State& s) {
  constexpr int kBandRows = 128;
  page();
  uint8_t out[400];
  static Row band[kBandRows];
  const uint8_t* levels[kBandRows];
  uint8_t* dots[kBandRows];
  for (int i = 0; i < kBandRows; ++i) {
    levels[i] = band[i].levels;
    dots[i] = band[i].dots;
  }
  for (auto _ : s) {
    WavefrontErrorDiffusion halftoner(static_cast<int>(s.range(0)));
    for (int first = 0; first < kRows; first += kBandRows) {
      const int count = std::min(kBandRows, kRows - first);
      for (int i = 0; i < count; ++i) band[i].load(first + i);
      halftoner.halftoneBand(first, count, levels, kWidth, dots);
      for (int i = 0; i < count; ++i) benchmark::DoNotOptimize(packRow(dots[i], kWidth / 8, out));
    }
  }
  s.SetItemsProcessed(s.iterations() * kWidth * kRows);
  s.SetLabel("items = dots");
}
BENCHMARK(BM_A4PageWavefront)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace kantero::bench

BENCHMARK_MAIN();
