// SPDX-License-Identifier: Apache-2.0
#include "filter/filter_main.h"

#include <cstdio>

#include "common/failure.h"
#include "filter/job_cancel.h"

namespace kantero {

int runFilterJob(int argc, char** argv, const char* name, FilterJob job) {
  watchForCancel();
  Report report(stderr);
  if (argc < 6 || argc > 7) {
    std::fprintf(stderr, "Usage: %s job-id user title copies options [file]\n",
                 argc > 0 ? argv[0] : name);
    return 1;
  }
  try {
    job(argc, argv, report);
  } catch (const Failure& failure) {
    report.error(failure.reason());
    return 1;
  }
  return 0;
}

}  // namespace kantero
