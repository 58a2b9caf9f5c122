// SPDX-License-Identifier: Apache-2.0
// Error diffusion on several threads, dot for dot the same as
// ErrorDiffusion (error_diffusion.h).
//
// Column x of a row needs the errors that the row above left at columns up
// to x + 2 (diffusion_row.h), so the rows of a band can be halftoned at the
// same time, each a few dots behind the one above: a wavefront. Thread k of
// n takes rows k, k + n, k + 2n, ... of each band; it halftones a row in
// pieces of kPieceColumns dots and starts a piece only once the row above
// has finished the piece after it (or the whole row, at its end). Each row
// reads the error row the row above wrote and writes its own into the next
// of n + 1 error rows used in turn, which no row still in progress reads.
//
// The calling thread is one of the n (halftoneBand), and the other n - 1
// start with the object; or, in the background, all n start with it and
// the caller goes on with other work (startBand) until it needs the band
// (waitForBand). The object's threads wait, asleep, between bands until it
// ends. A waiting row spins briefly and then yields the processor, so the
// halftoner stays correct, only slower, when the machine has fewer free
// cores than threads. Everything is allocated when the object is made;
// halftoning allocates nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "halftone/halftoner.h"

namespace kantero {

class WavefrontErrorDiffusion final : public Halftoner {
 public:
  static constexpr int kMaxThreads = 64;
  // Dots a row halftones between two looks at the row above: a multiple
  // of 8, so that a piece writes whole bytes of dots.
  static constexpr int kPieceColumns = 128;

  // Whether the thread that hands over a band takes part in it.
  enum class Caller { kTakesPart, kGoesOn };

  // threads: 1..kMaxThreads that halftone a band (values outside are taken
  // as the nearest bound); with Caller::kTakesPart the calling thread is
  // one of them and threads - 1 are started, with kGoesOn all of them are
  // started. Throws std::system_error when one cannot be started (the ones
  // started are ended first) and std::bad_alloc when memory is short.
  // Starts with no error anywhere.
  explicit WavefrontErrorDiffusion(int threads, Caller caller = Caller::kTakesPart);
  // Ends the threads (they are asleep: no band is in progress).
  ~WavefrontErrorDiffusion() override;
  WavefrontErrorDiffusion(const WavefrontErrorDiffusion&) = delete;
  WavefrontErrorDiffusion& operator=(const WavefrontErrorDiffusion&) = delete;

  int threads() const { return threads_; }

  // The rows a page may have: row numbers 0 .. kMaxRows - 1.
  static constexpr int kMaxRows = 800000;

  // One row, on the calling thread alone (the Halftoner contract: rows
  // 0, 1, 2, ..., as for halftoneBand).
  void halftoneRow(int row, const uint8_t* levels, int width, uint8_t* dots) override;

  // Halftones rows firstRow .. firstRow + count - 1 of width dots: row
  // firstRow + i from levels[i] into dots[i] (each as halftoneRow takes
  // them; the arrays and rows must not overlap a row of dots). Rows come in
  // order over all calls of both functions, from 0, and width is the same
  // for every row of a page. Returns once every row of the band is done;
  // count 0 does nothing.
  void halftoneBand(int firstRow, int count, const uint8_t* const* levels, int width,
                    uint8_t* const* dots);

  // For Caller::kGoesOn: hands the band over as halftoneBand takes it and
  // returns at once; the arrays and rows must stay as they are until
  // waitForBand has returned, which must come before the next band (or
  // row) and before the object ends. count 0 hands over nothing.
  void startBand(int firstRow, int count, const uint8_t* const* levels, int width,
                 uint8_t* const* dots);
  // Returns once the band handed over last is done (at once when none is
  // in progress).
  void waitForBand();
  // Whether the band handed over last is done, without waiting.
  bool bandDone() const;

  // The threads that share the bands from the next one on: 1..threads()
  // (values outside are taken as the nearest bound; all of them at the
  // start). The others sleep through those bands. A band whose rows come
  // no faster than one thread halftones them needs no more, and fewer
  // threads wait less for each other's rows on a busy machine.
  void shareBandsAmong(int threads);
  int sharingThreads() const { return sharing_; }

 private:
  static constexpr int kErrorRowEntries = kMaxHalftoneWidth + 2;
  // Progress of a row r is kept as r * kProgressStride + the columns done,
  // or + kRowComplete once its error row is whole (within 32 bits for
  // kMaxRows rows); a slot's value only grows, so a row never mistakes the
  // slot's earlier row for its own.
  static constexpr int32_t kRowComplete = kMaxHalftoneWidth + 1;
  static constexpr int32_t kProgressStride = kMaxHalftoneWidth + 2;

  static_assert(int64_t{kMaxRows + 1} * kProgressStride < INT32_MAX,
                "a row's progress fits 32 bits");

  struct alignas(64) ErrorRow {
    int16_t entries[kErrorRowEntries];
  };
  struct alignas(64) Progress {
    std::atomic<int32_t> value;
  };
  struct Band {
    int firstRow = 0;
    int count = 0;
    const uint8_t* const* levels = nullptr;
    int width = 0;
    uint8_t* const* dots = nullptr;
    int sharing = 1;  // the threads 0 .. sharing - 1 take its rows in turn
  };

  void runRow(int row, const uint8_t* levels, int width, uint8_t* dots);
  void runShare(const Band& band, int thread);
  void work(int thread);

  int threads_;
  int firstStarted_;  // the share of the first started thread: 1 when the caller takes share 0
  int started_;       // threads started: threads_ - firstStarted_
  int sharing_;       // the threads that share the next band
  bool bandInProgress_ = false;
  int slots_;  // error rows and progress slots: threads + 1
  std::unique_ptr<ErrorRow[]> errorRows_;
  std::unique_ptr<Progress[]> progress_;

  Band band_;
  // Raised by one for every band, and once more to end the threads.
  alignas(64) std::atomic<uint32_t> bandNumber_{0};
  alignas(64) std::atomic<int> threadsDone_{0};
  bool ending_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace kantero
