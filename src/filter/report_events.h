// SPDX-License-Identifier: Apache-2.0
// The CUPS filter's answer to the page's events: there is no one to show a
// prompt or a progress line to, and a failure is said once, in the ERROR:
// line of its Failure; what the filter asks is whether CUPS cancelled the
// job (SIGTERM raised the flag).
#pragma once

#include <csignal>

#include "page/page_events.h"

namespace kantero {

class ReportEvents final : public PageEvents {
 public:
  // cancelled: raised when the job is cancelled; nullptr for never.
  explicit ReportEvents(const volatile std::sig_atomic_t* cancelled) : cancelled_(cancelled) {}

  bool stopRequested() override { return cancelled_ != nullptr && *cancelled_ != 0; }

 private:
  const volatile std::sig_atomic_t* cancelled_;
};

}  // namespace kantero
