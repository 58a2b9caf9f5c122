// SPDX-License-Identifier: Apache-2.0
// How many threads the programs may take: the processors this thread may
// run on, capped by KANTERO_THREADS; a value that is no whole number of at
// least 1 caps nothing and is handed back to be warned about.
#include "common/thread_cap.h"

#include <sched.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "gtest/gtest.h"

namespace kantero {
namespace {

// Sets KANTERO_THREADS (unsets it for nullopt) while it lives, and puts
// back what was there.
class ThreadsVariable {
 public:
  explicit ThreadsVariable(const std::optional<std::string>& value) {
    if (const char* before = std::getenv("KANTERO_THREADS")) before_ = before;
    if (value) {
      setenv("KANTERO_THREADS", value->c_str(), 1);
    } else {
      unsetenv("KANTERO_THREADS");
    }
  }
  ~ThreadsVariable() {
    if (before_) {
      setenv("KANTERO_THREADS", before_->c_str(), 1);
    } else {
      unsetenv("KANTERO_THREADS");
    }
  }
  ThreadsVariable(const ThreadsVariable&) = delete;
  ThreadsVariable& operator=(const ThreadsVariable&) = delete;

 private:
  std::optional<std::string> before_;
};

int processorsOfThisThread() {
  cpu_set_t set;
  CPU_ZERO(&set);
  EXPECT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  return CPU_COUNT(&set);
}

TEST(ThreadCap, TheVariableCapsTheProcessorsAndWhatIsNoCountIsRefused) {
  const int processors = processorsOfThisThread();
  ASSERT_GE(processors, 1);
  struct Case {
    std::optional<std::string> value;
    int threads;
    bool refused;
  };
  const Case cases[] = {
      {std::nullopt, processors, false},
      {"", processors, false},
      {"1", 1, false},
      {std::to_string(processors), processors, false},
      {std::to_string(processors + 3), processors, false},
      {"0", processors, true},
      {"-1", processors, true},
      {"four", processors, true},
      {"2 ", processors, true},
      {"99999999999999999999", processors, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? "KANTERO_THREADS=\"" + *c.value + "\"" : "KANTERO_THREADS unset");
    const ThreadsVariable variable(c.value);
    const ThreadCap cap = threadCap();
    EXPECT_EQ(cap.threads, c.threads);
    EXPECT_EQ(cap.refused, c.refused);
    if (c.refused) {
      ASSERT_NE(cap.text, nullptr);
      EXPECT_EQ(std::string(cap.text), *c.value);
    }
  }
  if (processors >= 3) {
    const ThreadsVariable variable("2");
    EXPECT_EQ(threadCap().threads, 2);
  }
}

// The count follows the processors this thread may run on (taskset, a
// cgroup's CPU set), not the machine's.
TEST(ThreadCap, FollowsTheProcessorsThisThreadMayRunOn) {
  cpu_set_t all;
  CPU_ZERO(&all);
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "this thread may run on one processor only";
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const ThreadsVariable variable(std::nullopt);
  const int threads = threadCap().threads;
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(threads, 1);
}

}  // namespace
}  // namespace kantero
