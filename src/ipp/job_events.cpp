// SPDX-License-Identifier: Apache-2.0
#include "ipp/job_events.h"

namespace kantero {

void JobEvents::printerNotAnswering(const std::string& printer, const std::string& reason) {
  papplLogJob(job_, PAPPL_LOGLEVEL_WARN, "Waiting for %s: %s", printer.c_str(), reason.c_str());
  papplJobSetMessage(job_, "waiting for %s: %s", printer.c_str(), reason.c_str());
  papplPrinterSetReasons(papplJobGetPrinter(job_), PAPPL_PREASON_OFFLINE, PAPPL_PREASON_NONE);
  waiting_ = true;
}

void JobEvents::waitOver() {
  if (!waiting_) return;
  papplPrinterSetReasons(papplJobGetPrinter(job_), PAPPL_PREASON_NONE, PAPPL_PREASON_OFFLINE);
  papplJobSetMessage(job_, "printing");
  waiting_ = false;
}

void JobEvents::printerUnusable(const std::string& printer, const std::string& reason) {
  papplLogJob(job_, PAPPL_LOGLEVEL_ERROR, "%s: %s", printer.c_str(), reason.c_str());
}

void JobEvents::bytesNotTaken(const std::string& printer, const std::string& reason) {
  papplLogJob(job_, PAPPL_LOGLEVEL_ERROR, "%s: %s", printer.c_str(), reason.c_str());
}

void failJob(pappl_job_t* job, const std::string& reason) {
  papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s", reason.c_str());
  papplJobSetMessage(job, "%s", reason.c_str());
}

}  // namespace kantero
