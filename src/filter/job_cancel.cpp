#include "filter/job_cancel.h"

namespace kantero {

volatile std::sig_atomic_t jobCancelled = 0;

namespace {

void onCancel(int) { jobCancelled = 1; }

}  // namespace

void watchForCancel() {
  struct sigaction action {};
  action.sa_handler = onCancel;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(SIGTERM, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace kantero
