// Runs a program as a user would and captures what it shows.
//
// runProgram starts the program without a shell, in its own process group,
// with the given arguments, working folder and environment changes, feeds it
// the given standard input, and collects standard output and standard error
// as bytes. A program still running after the time limit is killed and the
// result says so.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kantero::testing {

struct RunOptions {
  std::string workingFolder;  // empty: the test's own working folder
  // NAME -> value sets a variable; NAME -> nullopt removes it.
  std::map<std::string, std::optional<std::string>> environment;
  std::string standardInput;
  double timeLimitSeconds = 120;
};

struct RunResult {
  int exitCode = -1;  // exit status when the program exited normally
  int signal = 0;     // the signal that ended it, 0 when it exited
  bool timedOut = false;
  std::string out;  // standard output, bytes
  std::string err;  // standard error, bytes
};

RunResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const RunOptions& options = {});

// The environment a program started with these options gets: this
// process's, with the options' changes, as NAME=value strings.
std::vector<std::string> environmentFor(const RunOptions& options);

// Seconds on the monotonic clock, for waits with a limit.
double monotonicSeconds();

// The build's bin/ folder, the source tree and the sample pictures.
std::string binFolder();
std::string sourceFolder();
std::string samplesFolder();

}  // namespace kantero::testing
