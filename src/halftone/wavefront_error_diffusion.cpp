// SPDX-License-Identifier: Apache-2.0
#include "halftone/wavefront_error_diffusion.h"

#include <algorithm>

#include "halftone/diffusion_row.h"

namespace kantero {
namespace {

// Waits this many rounds of the processor's spin-wait hint before giving
// the processor away: a row is usually a piece or two behind, which takes
// well under a microsecond to come.
constexpr int kSpinsBeforeYield = 256;
constexpr int kSpinsBetweenBands = 4096;

inline void spinHint() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Returns the value that reached the target.
int32_t waitUntilAtLeast(const std::atomic<int32_t>& value, int32_t target) {
  for (int spins = 0;; ++spins) {
    const int32_t now = value.load(std::memory_order_acquire);
    if (now >= target) return now;
    if (spins < kSpinsBeforeYield) {
      spinHint();
    } else {
      std::this_thread::yield();
    }
  }
}

}  // namespace

WavefrontErrorDiffusion::WavefrontErrorDiffusion(int threads, Caller caller)
    : threads_(std::clamp(threads, 1, kMaxThreads)),
      firstStarted_(caller == Caller::kTakesPart ? 1 : 0),
      started_(threads_ - firstStarted_),
      sharing_(threads_),
      slots_(threads_ + 1) {
  errorRows_ = std::make_unique<ErrorRow[]>(static_cast<size_t>(slots_));
  progress_ = std::make_unique<Progress[]>(static_cast<size_t>(slots_));
  // As if row -1 had ended, leaving no error to row 0.
  for (int slot = 0; slot < slots_; ++slot) {
    progress_[static_cast<size_t>(slot)].value.store(kRowComplete - kProgressStride);
  }
  workers_.reserve(static_cast<size_t>(started_));
  try {
    for (int thread = firstStarted_; thread < threads_; ++thread) {
      workers_.emplace_back([this, thread] { work(thread); });
    }
  } catch (...) {
    ending_ = true;
    bandNumber_.fetch_add(1, std::memory_order_release);
    bandNumber_.notify_all();
    for (std::thread& worker : workers_) worker.join();
    throw;
  }
}

WavefrontErrorDiffusion::~WavefrontErrorDiffusion() {
  waitForBand();
  ending_ = true;
  bandNumber_.fetch_add(1, std::memory_order_release);
  bandNumber_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void WavefrontErrorDiffusion::runRow(int row, const uint8_t* levels, int width, uint8_t* dots) {
  const int slot = row % slots_;
  const int16_t* current = errorRows_[static_cast<size_t>(slot)].entries;
  int16_t* next = errorRows_[static_cast<size_t>((row + 1) % slots_)].entries;
  const std::atomic<int32_t>& above =
      progress_[static_cast<size_t>((row + slots_ - 1) % slots_)].value;
  std::atomic<int32_t>& mine = progress_[static_cast<size_t>(slot)].value;
  const int32_t aboveStart = (row - 1) * kProgressStride;
  const int32_t mineStart = row * kProgressStride;

  diffusion::DiffusionCursor cursor;
  for (int from = 0; from < width; from += kPieceColumns) {
    const int to = std::min(from + kPieceColumns, width);
    // The piece reads entries up to to + 1, which the row above has
    // written once it has done column to + 1, or at its end.
    const int32_t seen =
        waitUntilAtLeast(above, aboveStart + (to + 2 <= width ? to + 2 : kRowComplete));
    // The next piece's entries, levels and error entries below come from
    // other cores' caches: ask for them now, while this piece is halftoned.
    const int ready = std::min(seen - aboveStart, width + 2);
    const int ahead = std::min(to + kPieceColumns, width);
    for (int x = to; x < ahead; x += 64) __builtin_prefetch(levels + x);
    for (int x = to; x < ahead; x += 32) {
      if (x + 2 < ready) __builtin_prefetch(current + x + 2);
      __builtin_prefetch(next + x, 1);
    }
    if (from == 0) cursor = diffusion::startRow(current);
    diffusion::diffuseColumns(current, next, levels, dots, from, to, cursor);
    if (to < width) mine.store(mineStart + to, std::memory_order_release);
  }
  diffusion::finishRow(next, width, cursor);
  mine.store(mineStart + kRowComplete, std::memory_order_release);
}

void WavefrontErrorDiffusion::halftoneRow(int row, const uint8_t* levels, int width,
                                          uint8_t* dots) {
  runRow(row, levels, width, dots);
}

void WavefrontErrorDiffusion::runShare(const Band& band, int thread) {
  for (int i = thread; i < band.count; i += band.sharing) {
    runRow(band.firstRow + i, band.levels[i], band.width, band.dots[i]);
  }
}

void WavefrontErrorDiffusion::work(int thread) {
  uint32_t seen = 0;
  for (;;) {
    // Taking part, the caller hands the next band over within tens of
    // microseconds, once it has handed on this band's rows and made the
    // next one's levels: look for it a while before going to sleep. Going
    // on, it makes a whole band's rows meanwhile (from a file, a converter,
    // a raster stream), which takes far longer than waking up.
    const int spinsBetweenBands = firstStarted_ == 1 ? kSpinsBetweenBands : 0;
    for (int spins = 0; spins < spinsBetweenBands; ++spins) {
      if (bandNumber_.load(std::memory_order_acquire) != seen) break;
      spinHint();
    }
    bandNumber_.wait(seen, std::memory_order_acquire);
    seen = bandNumber_.load(std::memory_order_acquire);
    if (ending_) return;
    if (thread < band_.sharing) runShare(band_, thread);
    if (threadsDone_.fetch_add(1, std::memory_order_acq_rel) + 1 == started_) {
      threadsDone_.notify_one();
    }
  }
}

void WavefrontErrorDiffusion::halftoneBand(int firstRow, int count, const uint8_t* const* levels,
                                           int width, uint8_t* const* dots) {
  if (count <= 0) return;
  if (started_ == 0) {
    band_ = Band{firstRow, count, levels, width, dots, 1};
    runShare(band_, 0);
    return;
  }
  startBand(firstRow, count, levels, width, dots);
  if (firstStarted_ == 1) runShare(band_, 0);
  waitForBand();
}

void WavefrontErrorDiffusion::startBand(int firstRow, int count, const uint8_t* const* levels,
                                        int width, uint8_t* const* dots) {
  if (count <= 0) return;
  band_ = Band{firstRow, count, levels, width, dots, sharing_};
  threadsDone_.store(0, std::memory_order_relaxed);
  bandInProgress_ = true;
  bandNumber_.fetch_add(1, std::memory_order_release);
  bandNumber_.notify_all();
}

bool WavefrontErrorDiffusion::bandDone() const {
  return !bandInProgress_ || threadsDone_.load(std::memory_order_acquire) == started_;
}

void WavefrontErrorDiffusion::shareBandsAmong(int threads) {
  sharing_ = std::clamp(threads, 1, threads_);
}

void WavefrontErrorDiffusion::waitForBand() {
  if (!bandInProgress_) return;
  for (int spins = 0;; ++spins) {
    const int done = threadsDone_.load(std::memory_order_acquire);
    if (done == started_) break;
    if (spins < kSpinsBeforeYield) {
      spinHint();
    } else {
      threadsDone_.wait(done, std::memory_order_acquire);
    }
  }
  bandInProgress_ = false;
}

}  // namespace kantero
