#include "ipp/job_abort_guard.h"

#include <mutex>

namespace kantero {
namespace {

std::mutex& guard() {
  static std::mutex mutex;
  return mutex;
}

// Whether this thread holds the guard for an abort.
thread_local bool abortHeld = false;

}  // namespace

JobAbortsHeldOff::JobAbortsHeldOff() : held_(guard().try_lock()) {}

JobAbortsHeldOff::~JobAbortsHeldOff() {
  if (held_) guard().unlock();
}

void beginJobAbort() {
  if (abortHeld) return;
  guard().lock();
  abortHeld = true;
}

void endJobAbort() {
  if (!abortHeld) return;
  abortHeld = false;
  guard().unlock();
}

}  // namespace kantero
