#include "convert/thread_count.h"

#include <sched.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>

#include "convert/raster.h"

namespace kantero::convert {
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

int decodingThreads() {
  const int processors = processorsAvailable();
  const char* value = std::getenv("KANTERO_THREADS");
  if (value == nullptr || *value == '\0') return processors;
  char* end = nullptr;
  errno = 0;
  const long cap = std::strtol(value, &end, 10);
  if (errno != 0 || end == value || *end != '\0' || cap < 1) {
    const std::string text = std::string("KANTERO_THREADS is \"") + value +
                             "\", not a whole number of at least 1; using " +
                             std::to_string(processors) + " threads";
    warn(text.c_str());
    return processors;
  }
  return cap < processors ? static_cast<int>(cap) : processors;
}

}  // namespace kantero::convert
