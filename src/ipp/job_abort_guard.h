// Keeps the server's own uses of the system lock apart from PAPPL's abort
// of a job.
//
// PAPPL 1.3.1 takes its locks in two orders. Saving the state
// (papplSystemSaveState), cleaning old jobs (papplSystemCleanJobs) and the
// timers (which its main loop runs under the system's read lock) hold the
// system's lock and then take a printer's and a job's. Aborting a job that
// cannot go on (a raster job refused because the printer is busy, a
// document that could not be read or written) holds the printer's and the
// job's write locks and then waits for the system's write lock. A save or
// a clean that has the system's lock and waits for that printer, while the
// abort has the printer and waits for the system, waits for ever, and the
// server answers no more.
//
// The abort is entered through a call that holds no lock yet (the flush of
// the request's unread document): there the client's thread takes the
// guard, and keeps it until PAPPL's copy of the document returns
// (job_abort_hooks.cpp). Whatever on the server's side takes the system's
// lock before a printer's runs only with the guard, which it only tries to
// take: while an abort runs, the work is put off (a second at most), and
// while the work runs, a new abort waits for the guard before it takes any
// lock. Neither side waits for the other while it holds a lock the other
// needs, so the two orders never meet.
#pragma once

namespace kantero {

// Tries the guard, without waiting; held() says whether it has it.
class JobAbortsHeldOff {
 public:
  JobAbortsHeldOff();
  ~JobAbortsHeldOff();
  JobAbortsHeldOff(const JobAbortsHeldOff&) = delete;
  JobAbortsHeldOff& operator=(const JobAbortsHeldOff&) = delete;
  bool held() const { return held_; }

 private:
  bool held_;
};

// For the client's thread that enters an abort: waits for the guard (it
// holds no lock of PAPPL's then) and keeps it until endJobAbort() on the
// same thread. A second call on a thread that has it does nothing.
void beginJobAbort();
// Lets the guard go if this thread took it in beginJobAbort(); else does
// nothing.
void endJobAbort();

}  // namespace kantero
