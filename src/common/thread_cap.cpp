// SPDX-License-Identifier: Apache-2.0
#include "common/thread_cap.h"

#include <sched.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

namespace kantero {
namespace {

int processorsAvailable() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  const unsigned known = std::thread::hardware_concurrency();
  return known > 0 ? static_cast<int>(known) : 1;
}

}  // namespace

ThreadCap threadCap() {
  ThreadCap cap;
  cap.threads = processorsAvailable();
  const char* value = std::getenv("KANTERO_THREADS");
  if (value == nullptr || *value == '\0') return cap;
  char* end = nullptr;
  errno = 0;
  const long asked = std::strtol(value, &end, 10);
  if (errno != 0 || end == value || *end != '\0' || asked < 1) {
    cap.refused = true;
    cap.text = value;
    return cap;
  }
  if (asked < cap.threads) cap.threads = static_cast<int>(asked);
  return cap;
}

}  // namespace kantero
