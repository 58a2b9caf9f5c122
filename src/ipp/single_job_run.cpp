// SPDX-License-Identifier: Apache-2.0
// The jobs of a printer are processed one after another, each once.
//
// PAPPL 1.3.1 processes a job on a thread of its own (_papplJobProcess),
// but marks the printer busy only once that thread runs: a look for the
// next job made before then (a job that ends and a job that arrives at
// the same moment) starts a second job beside the first, or the same job
// a second time. Jobs so started share one device, and the end of one
// closes it under the others; a job whose start finds the device closed
// that way is marked completed without being printed; a job started twice
// prints twice (the second time without its document, so that it ends
// aborted after it printed) and stands twice among the completed jobs.
//
// The program's own _papplJobProcess comes before libpappl's for the
// threads PAPPL starts (PAPPL takes the function's address through the
// dynamic linker, which finds the program's definition first). It takes
// the printer's turn (printer_turn.h) for the whole of libpappl's
// processing, from the device's opening to its closing, and once it has
// the turn, lets the job through only if it still waits to print: a job
// started a second time, or cancelled while it waited, has left the
// pending state by then.
#include <dlfcn.h>
#include <pappl/pappl.h>

#include "ipp/printer_turn.h"

namespace {

using JobProcess = void* (*)(pappl_job_t*);

JobProcess libpapplJobProcess() {
  static const JobProcess next = reinterpret_cast<JobProcess>(dlsym(RTLD_NEXT, "_papplJobProcess"));
  return next;
}

}  // namespace

extern "C" void* _papplJobProcess(pappl_job_t* job) {
  const JobProcess next = libpapplJobProcess();
  if (job == nullptr || next == nullptr) return nullptr;
  const kantero::PrinterTurn turn(papplJobGetPrinter(job));
  if (papplJobGetState(job) != IPP_JSTATE_PENDING) {
    papplLogJob(job, PAPPL_LOGLEVEL_DEBUG,
                "Started again or while it no longer waits to print: this run ends at once.");
    return nullptr;
  }
  return next(job);
}
