// SPDX-License-Identifier: Apache-2.0
// The program's own entries to PAPPL's copy of a job's document, to the
// flush of a request's unread document, to its handling of a printer's
// and of the system's requests, and to the clean of old jobs, each of
// which calls libpappl's own: they keep the abort of a job apart from the
// others (job_abort_guard.h says why).
//
// libpappl calls these through the dynamic linker, which finds the
// program's definitions first (as for single_job_run.cpp).
#include <dlfcn.h>
#include <pappl/pappl.h>

#include "ipp/job_abort_guard.h"

namespace {

template <typename Function>
Function libpappl(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using CopyDocumentData = void (*)(pappl_client_t*, pappl_job_t*);
using FlushDocumentData = void (*)(pappl_client_t*);
using CleanJobs = void (*)(pappl_system_t*);
using ProcessRequest = void (*)(pappl_client_t*);

// Whether this thread is inside the copy of a job's document: a flush
// there is the start of the job's abort.
[[gnu::tls_model("initial-exec")]] thread_local bool copyingDocument = false;

}  // namespace

// Receives a job's document and queues or prints it, or aborts the job.
extern "C" void _papplJobCopyDocumentData(pappl_client_t* client, pappl_job_t* job) {
  static const auto next = libpappl<CopyDocumentData>("_papplJobCopyDocumentData");
  if (next == nullptr) return;
  copyingDocument = true;
  next(client, job);
  copyingDocument = false;
  kantero::endJobAbort();
}

// Reads and drops what the client still sends of a document; inside the
// copy of a document, the first thing the abort of the job does, before
// it takes any lock.
extern "C" void _papplClientFlushDocumentData(pappl_client_t* client) {
  static const auto next = libpappl<FlushDocumentData>("_papplClientFlushDocumentData");
  if (copyingDocument) kantero::beginJobAbort();
  if (next != nullptr) next(client);
}

// A printer's requests. Those that carry a document may abort their job,
// and take the guard alone if they do; the others (Get-Printer-Attributes
// among them) share it.
extern "C" void _papplPrinterProcessIPP(pappl_client_t* client) {
  static const auto next = libpappl<ProcessRequest>("_papplPrinterProcessIPP");
  if (next == nullptr) return;
  const ipp_op_t operation = papplClientGetOperation(client);
  if (operation == IPP_OP_PRINT_JOB || operation == IPP_OP_PRINT_URI) {
    next(client);
    return;
  }
  const kantero::JobAbortsHeldOff heldOff(kantero::JobAbortsHeldOff::Wait::kYes);
  next(client);
}

// The system's requests (Get-Printers among them), none of which carries a
// document.
extern "C" void _papplSystemProcessIPP(pappl_client_t* client) {
  static const auto next = libpappl<ProcessRequest>("_papplSystemProcessIPP");
  if (next == nullptr) return;
  const kantero::JobAbortsHeldOff heldOff(kantero::JobAbortsHeldOff::Wait::kYes);
  next(client);
}

// Called by the main loop, with no lock held, whenever the time to clean
// has come; while an abort runs, the clean waits for the loop's next turn.
extern "C" void papplSystemCleanJobs(pappl_system_t* system) {
  static const auto next = libpappl<CleanJobs>("papplSystemCleanJobs");
  const kantero::JobAbortsHeldOff heldOff;
  if (heldOff.held() && next != nullptr) next(system);
}
