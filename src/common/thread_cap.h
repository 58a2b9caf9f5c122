// SPDX-License-Identifier: Apache-2.0
// How many threads kantero's programs may work on: the processors this
// process may run on, capped by the user's KANTERO_THREADS.
#pragma once

namespace kantero {

struct ThreadCap {
  // The processors this process may run on (its CPU affinity, which follows
  // taskset and cgroup CPU sets), at most the cap; always at least 1.
  int threads = 1;
  // KANTERO_THREADS was set to something other than a whole number of at
  // least 1 (it then caps nothing); text holds it for a warning.
  bool refused = false;
  const char* text = nullptr;
};

// Reads the cap from KANTERO_THREADS: unset or empty sets none, a whole
// number of at least 1 sets it, anything else is refused and sets none.
ThreadCap threadCap();

}  // namespace kantero
