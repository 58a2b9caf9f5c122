// SPDX-License-Identifier: Apache-2.0
// Writing blocks to an open descriptor, whole, as a printer takes them.
//
// A device, a pipe, a socket or any other special file gets every block at
// once, in its own write, unless asked to gather. A regular file is no
// printer that could stop halfway: its blocks are gathered and written in
// large pieces, which spares a page thousands of system calls; a write that
// fails (a full disk) still shows as bytes not taken, when the piece is
// written.
//
// A write waits for as long as the printer takes to take the block, until
// the job is ended early (stopWaiting, flushBriefly): from then on the
// descriptor is made non-blocking and every write waits at most until
// kStopWaitMilliseconds after that moment, so that a printer that does not
// read can hold a cancelled or broken-off job no longer.
#pragma once

#include <atomic>
#include <csignal>
#include <cstdint>
#include <string>

#include "printer/destination.h"

namespace kantero {

// Why a write or a flush of a DescriptorOutput failed, in English: the
// errno's text, or for ETIMEDOUT that the printer took no more once the
// wait was limited.
std::string writeProblem(int error);

class DescriptorOutput {
 public:
  // How long after the job is ended early the printer may still take its
  // last bytes (the eject of a cancelled page).
  static constexpr int kStopWaitMilliseconds = 500;

  // Starts writing to fd (not owned), gathering when it is a regular file
  // or when gatherAlways asks for it.
  void start(int fd, bool gatherAlways = false);
  // Forgets the descriptor (after it was closed, or when the job is over),
  // giving it back the flags stopWaiting() changed.
  void stop();
  bool started() const { return fd_ >= 0; }
  // True when the descriptor writes into the file at path (the same file,
  // through any link); false when nothing is started.
  bool writesInto(const std::string& path) const;

  // Writes or gathers the whole block, retrying partial writes and
  // interrupted ones; returns the bytes not taken and why (ETIMEDOUT when
  // the wait after stopWaiting() ran out). A block not taken leaves nothing
  // gathered behind it.
  Written write(const uint8_t* bytes, int count);
  // Writes out what is gathered; fails when not all of it was taken. Safe
  // in a signal handler.
  Outcome flush();

  // From now on no write waits beyond kStopWaitMilliseconds from this
  // moment. Safe in a signal handler; a later call changes nothing.
  void stopWaiting();
  // Writes out what is gathered as far as the printer takes it within that
  // short wait, and gives the descriptor back its flags: what abandon()
  // does. Safe in a signal handler.
  void flushBriefly();

 private:
  static constexpr int kGatherBytes = 1 << 16;

  Written writeNow(const uint8_t* bytes, int count);
  void makeNonBlocking();
  void giveBackFlags();

  int fd_ = -1;
  bool gathering_ = false;
  volatile int gathered_ = 0;
  // Set by stopWaiting(): when the wait ends, in milliseconds of the
  // monotonic clock (0: writes wait as long as it takes), and whether it
  // made the descriptor non-blocking.
  std::atomic<int64_t> waitEndsAt_{0};
  static_assert(std::atomic<int64_t>::is_always_lock_free, "read in a signal handler");
  volatile std::sig_atomic_t madeNonBlocking_ = 0;
  uint8_t gather_[kGatherBytes];
};

}  // namespace kantero
