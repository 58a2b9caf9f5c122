// SPDX-License-Identifier: Apache-2.0
// How many threads a converter may decode a picture on.
#pragma once

namespace kantero::convert {

// The processors this process may run on (its CPU affinity, which follows
// taskset and cgroup CPU sets), at most the value of KANTERO_THREADS when
// that is a whole number of at least 1; always at least 1. An unset or
// empty KANTERO_THREADS sets no cap; any other value sets none either,
// after one warning line through warn() (so call it after
// setDiagnosticNames()).
int decodingThreads();

}  // namespace kantero::convert
