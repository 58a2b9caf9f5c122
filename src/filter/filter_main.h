// SPDX-License-Identifier: Apache-2.0
// The frame of a CUPS filter's main, which every filter of the driver
// that prints shares: the arguments CUPS passes are checked, the job runs,
// and a Failure that ends it becomes one ERROR: line that says why and
// status 1 (the one place where a filter turns a failure into its ending).
#pragma once

#include "filter/report.h"

namespace kantero {

// The job of a filter: argv as CUPS passes it (program, job, user, title,
// copies, options, and perhaps a file), argc 6 or 7. Throws the Failure
// that ends it early.
using FilterJob = void (*)(int argc, char** argv, Report& report);

// Installs the cancel handler, checks the arguments (a usage line and
// status 1 when they are not job user title copies options [file]), runs
// the job and reports its Failure. Returns the filter's exit status.
int runFilterJob(int argc, char** argv, const char* name, FilterJob job);

}  // namespace kantero
