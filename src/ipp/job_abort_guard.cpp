// SPDX-License-Identifier: Apache-2.0
#include "ipp/job_abort_guard.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kantero {
namespace {

pthread_rwlock_t guard = PTHREAD_RWLOCK_INITIALIZER;

// Closed by the main loop when it could not share the guard: new aborts
// then wait at it until the main loop's work has had its turn, so that a
// stream of aborts cannot keep the state from being saved. An abort waits
// there holding no lock of PAPPL's, and never longer than kGateLimit.
struct Gate {
  std::mutex mutex;
  std::condition_variable opened;
  bool closed = false;
};
constexpr auto kGateLimit = std::chrono::seconds(3);

Gate& gate() {
  static Gate made;
  return made;
}

void setGate(bool closed) {
  Gate& g = gate();
  {
    const std::lock_guard<std::mutex> lock(g.mutex);
    if (g.closed == closed) return;
    g.closed = closed;
  }
  if (!closed) g.opened.notify_all();
}

// Whether this thread holds the guard for an abort, and how many times it
// shares it. The guard lives in the program itself, never in a library
// loaded later, so its thread's own data is found directly (the model by
// default would make the program need the dynamic loader's
// __tls_get_addr).
[[gnu::tls_model("initial-exec")]] thread_local bool abortHeld = false;
[[gnu::tls_model("initial-exec")]] thread_local int sharesHeld = 0;

}  // namespace

JobAbortsHeldOff::JobAbortsHeldOff(Wait wait) {
  if (wait == Wait::kYes) {
    held_ = pthread_rwlock_rdlock(&guard) == 0;
  } else {
    held_ = pthread_rwlock_tryrdlock(&guard) == 0;
    setGate(!held_);
  }
  if (held_) ++sharesHeld;
}

JobAbortsHeldOff::~JobAbortsHeldOff() {
  if (!held_) return;
  --sharesHeld;
  pthread_rwlock_unlock(&guard);
}

void beginJobAbort() {
  // A thread that shares the guard would wait for itself: its abort goes
  // on without it (no request that shares it carries a document).
  if (abortHeld || sharesHeld > 0) return;
  {
    Gate& g = gate();
    std::unique_lock<std::mutex> lock(g.mutex);
    g.opened.wait_for(lock, kGateLimit, [&g] { return !g.closed; });
  }
  abortHeld = pthread_rwlock_wrlock(&guard) == 0;
}

void endJobAbort() {
  if (!abortHeld) return;
  abortHeld = false;
  pthread_rwlock_unlock(&guard);
}

}  // namespace kantero
