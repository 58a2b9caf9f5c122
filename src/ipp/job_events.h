// SPDX-License-Identifier: Apache-2.0
// What the page code reports while a PAPPL job prints, and how a job that
// cannot go on ends: the job's log, its job-state-message, and the cancel
// PAPPL raised.
#pragma once

#include <pappl/pappl.h>

#include <string>

#include "common/failure.h"
#include "page/page_events.h"

namespace kantero {

class JobEvents final : public PageEvents {
 public:
  // job must outlive the events.
  explicit JobEvents(pappl_job_t* job) : job_(job) {}

  bool stopRequested() override { return papplJobIsCanceled(job_); }
  // While the printer is not there, the printer is offline and the job
  // says what it waits for.
  void printerNotAnswering(const std::string& printer, const std::string& reason) override;
  void waitOver() override;
  void printerUnusable(const std::string& printer, const std::string& reason) override;
  void bytesNotTaken(const std::string& printer, const std::string& reason) override;

 private:
  pappl_job_t* job_;
  bool waiting_ = false;
};

// Ends the job's processing with reason: written to the job's log as an
// error and shown as its job-state-message. The caller then returns false
// to PAPPL, which aborts the job.
void failJob(pappl_job_t* job, const std::string& reason);
inline void failJob(pappl_job_t* job, const Failure& failure) { failJob(job, failure.reason()); }

}  // namespace kantero
