// SPDX-License-Identifier: Apache-2.0
// The tests' own process runner against a program that does not read its
// standard input: the run still gives its result, and the test process is
// not ended by SIGPIPE when the runner writes into the closed pipe.
#include <string>

#include "gtest/gtest.h"
#include "support/process.h"

namespace kantero::testing {
namespace {

TEST(ProcessRunner, ProgramThatNeverReadsItsInputStillGivesItsResult) {
  RunOptions options;
  // Far more than a pipe holds, so that the runner still writes when the
  // program has gone.
  options.standardInput = std::string(size_t{4} << 20, 'x');
  options.timeLimitSeconds = 20;
  const RunResult r = runProgram("/bin/sh", {"-c", "echo done; exit 3"}, options);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.out, "done\n");
}

}  // namespace
}  // namespace kantero::testing
