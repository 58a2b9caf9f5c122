#include "ipp/job_abort_guard.h"

#include <pthread.h>

namespace kantero {
namespace {

// A waiting writer (an abort) goes before new readers, so that a stream of
// requests cannot keep an abort, and its client, waiting.
pthread_rwlock_t* guard() {
  static pthread_rwlock_t* const lock = [] {
    static pthread_rwlock_t made;
    pthread_rwlockattr_t attributes;
    pthread_rwlockattr_init(&attributes);
    pthread_rwlockattr_setkind_np(&attributes, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
    pthread_rwlock_init(&made, &attributes);
    pthread_rwlockattr_destroy(&attributes);
    return &made;
  }();
  return lock;
}

// Whether this thread holds the guard for an abort.
thread_local bool abortHeld = false;

}  // namespace

JobAbortsHeldOff::JobAbortsHeldOff(Wait wait)
    : held_((wait == Wait::kYes ? pthread_rwlock_rdlock(guard())
                                : pthread_rwlock_tryrdlock(guard())) == 0) {}

JobAbortsHeldOff::~JobAbortsHeldOff() {
  if (held_) pthread_rwlock_unlock(guard());
}

void beginJobAbort() {
  if (abortHeld) return;
  abortHeld = pthread_rwlock_wrlock(guard()) == 0;
}

void endJobAbort() {
  if (!abortHeld) return;
  abortHeld = false;
  pthread_rwlock_unlock(guard());
}

}  // namespace kantero
