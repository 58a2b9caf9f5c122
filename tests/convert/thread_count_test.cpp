// SPDX-License-Identifier: Apache-2.0
// How many threads a converter decodes on: as many as the processors it may
// run on, or fewer when KANTERO_THREADS says so; a value that is no whole
// number of at least 1 is said to be so, and the processors are used.
#include "convert/thread_count.h"

#include <sched.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "gtest/gtest.h"

namespace kantero::convert {
namespace {

int processorsOfThisProcess() {
  cpu_set_t set;
  CPU_ZERO(&set);
  EXPECT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  return CPU_COUNT(&set);
}

// The count with KANTERO_THREADS set to value (unset for nullopt), and what
// was written to standard error meanwhile.
std::pair<int, std::string> threadsWith(std::optional<std::string> value) {
  const char* before = std::getenv("KANTERO_THREADS");
  const std::optional<std::string> kept =
      before != nullptr ? std::optional<std::string>(before) : std::nullopt;
  if (value) {
    setenv("KANTERO_THREADS", value->c_str(), 1);
  } else {
    unsetenv("KANTERO_THREADS");
  }
  ::testing::internal::CaptureStderr();
  const int threads = decodingThreads();
  const std::string said = ::testing::internal::GetCapturedStderr();
  if (kept) {
    setenv("KANTERO_THREADS", kept->c_str(), 1);
  } else {
    unsetenv("KANTERO_THREADS");
  }
  return {threads, said};
}

TEST(ThreadCount, KanteroThreadsCapsTheProcessorsAndAnythingElseIsSaid) {
  const int processors = processorsOfThisProcess();
  ASSERT_GE(processors, 1);
  struct Case {
    std::optional<std::string> value;
    int threads;
    bool warned;
  };
  const Case cases[] = {
      {std::nullopt, processors, false},
      {"", processors, false},
      {"1", 1, false},
      {std::to_string(processors), processors, false},
      {std::to_string(processors + 5), processors, false},
      {"0", processors, true},
      {"-2", processors, true},
      {"two", processors, true},
      {"3x", processors, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? "KANTERO_THREADS=" + *c.value : "KANTERO_THREADS unset");
    const auto [threads, said] = threadsWith(c.value);
    EXPECT_EQ(threads, c.threads);
    const std::string warning =
        "KANTERO_THREADS is \"" + c.value.value_or("") + "\", not a whole number";
    EXPECT_EQ(said.find(warning) != std::string::npos, c.warned) << said;
  }
  if (processors >= 2) EXPECT_EQ(threadsWith("2").first, 2);
}

}  // namespace
}  // namespace kantero::convert
