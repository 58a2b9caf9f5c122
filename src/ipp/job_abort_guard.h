// SPDX-License-Identifier: Apache-2.0
// Keeps PAPPL's abort of a job apart from whatever takes the system's lock
// before a printer's.
//
// PAPPL 1.3.1 takes its locks in two orders. Saving the state
// (papplSystemSaveState), cleaning old jobs (papplSystemCleanJobs), the
// timers (which its main loop runs under the system's read lock) and the
// answer to Get-Printer-Attributes hold the system's lock and then take a
// printer's (and a job's). Aborting a job that cannot go on (a raster job
// refused because the printer is busy, a document that could not be read
// or written) holds the printer's and the job's write locks and then waits
// for the system's write lock. One of the first kind that has the
// system's lock and waits for that printer, while the abort has the
// printer and waits for the system, waits for ever, and the server
// answers no more.
//
// The abort is entered through a call that holds no lock yet (the flush of
// the request's unread document): there the client's thread takes the
// guard alone, and keeps it until PAPPL's copy of the document returns
// (job_abort_hooks.cpp). The others share the guard: a request's thread
// waits for it before PAPPL's handling takes any lock; the main loop,
// which runs its timers under the system's lock, only tries it and puts
// its work off to its next second, and new aborts then wait until that
// work has had its turn (a second or so), so that a stream of them cannot
// keep the state from being saved. No thread waits for the guard while it
// holds a lock of PAPPL's, and while one holds the guard, nothing that
// holds it the other way can hold a lock it waits for, so the two orders
// never meet.
#pragma once

namespace kantero {

// Shares the guard while it lives, if it can: held() says whether it does.
class JobAbortsHeldOff {
 public:
  enum class Wait { kYes, kNo };
  // kNo (the main loop): only when no abort holds it, and when one does,
  // makes new aborts wait for the next try; kYes (a request's thread,
  // holding no lock of PAPPL's): waits for it.
  explicit JobAbortsHeldOff(Wait wait = Wait::kNo);
  ~JobAbortsHeldOff();
  JobAbortsHeldOff(const JobAbortsHeldOff&) = delete;
  JobAbortsHeldOff& operator=(const JobAbortsHeldOff&) = delete;
  bool held() const { return held_; }

 private:
  bool held_;
};

// For the client's thread that enters an abort: waits while the main loop
// waits for its turn (three seconds at most), then for the guard alone (it
// holds no lock of PAPPL's then) and keeps it until endJobAbort() on
// the same thread. A second call on a thread that has it, or a call on a
// thread that shares it, does nothing.
void beginJobAbort();
// Lets the guard go if this thread took it in beginJobAbort(); else does
// nothing.
void endJobAbort();

}  // namespace kantero
