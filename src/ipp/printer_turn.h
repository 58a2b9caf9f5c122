// SPDX-License-Identifier: Apache-2.0
// One job at a time on a printer's device, and the device a job writes to.
//
// PAPPL 1.3.1 can process two jobs of one printer at once (a job that
// ends and one that arrives at the same moment, or a held job released,
// can start another beside the one printing: single_job_run.cpp), and two
// jobs would then write into one device at once. Every job of a kantero
// printer takes the printer's turn before it touches the device and keeps
// it to its end; a job started alongside waits for it. The thread that
// processes a job takes the turn for the whole job (single_job_run.cpp);
// the job's callbacks take it again on that thread, which a turn allows.
//
// The device PAPPL hands a job stays open while any job of the printer is
// active, except a file: device, which PAPPL closes at the end of every
// job, also under a job that still holds it (a raster job streamed from
// its client is printed on the client's thread, beside the job threads).
// A job on a file: device therefore writes to a device of its own, opened
// once it has the turn and closed before it lets the turn go.
#pragma once

#include <pappl/pappl.h>

#include <mutex>

namespace kantero {

class PrinterTurn {
 public:
  enum class Wait { kYes, kNo };
  // Takes the printer's turn, waiting for it, or (kNo) only when it is
  // free (or this thread's already): for a job's thread, and for a use of
  // the device outside a job (Identify-Printer).
  explicit PrinterTurn(pappl_printer_t* printer, Wait wait = Wait::kYes);
  // Takes the turn of the job's printer, waiting for it, and the device
  // the job writes to: `given`, the one PAPPL opened for the job, or a
  // file: device of the job's own.
  PrinterTurn(pappl_job_t* job, pappl_device_t* given);
  ~PrinterTurn();
  PrinterTurn(const PrinterTurn&) = delete;
  PrinterTurn& operator=(const PrinterTurn&) = delete;

  // True when the turn is this one's (always, when it waited for it).
  bool taken() const { return lock_.owns_lock(); }
  // The job's device; nullptr when its own could not be opened (PAPPL's
  // log says why).
  pappl_device_t* device() const { return device_; }

 private:
  std::unique_lock<std::recursive_mutex> lock_;
  pappl_device_t* device_ = nullptr;
  bool ownDevice_ = false;
};

}  // namespace kantero
