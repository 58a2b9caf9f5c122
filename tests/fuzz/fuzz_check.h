// SPDX-License-Identifier: Apache-2.0
// FUZZ_CHECK(condition): ends the process with a message and abort() when
// the condition does not hold, which libFuzzer reports as a finding. For
// what a fuzz target knows must hold of every input's outcome.
#pragma once

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)
