// SPDX-License-Identifier: Apache-2.0
// Runs a program as a user would and captures what it shows.
//
// A program runs without a shell, in its own process group, with the given
// arguments, working folder and environment changes, fed the given
// standard input (none: /dev/null), and its standard output and standard
// error are collected as bytes. runProgram waits for the end; a
// RunningProgram lets the test act on the program while it runs (wait
// until it shows a text, send it a signal) before it collects how it ended.
// A program still running after its time limit is killed and the result
// says so.
#pragma once

#include <sys/types.h>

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
  double timeLimitSeconds = 120;  // runProgram's limit
  // When set, the program can make no file larger than this many bytes:
  // the write that would pass the limit fails with EFBIG (SIGXFSZ is
  // ignored), as on a full disk or a printer that stops taking bytes.
  std::optional<long> fileSizeLimit;
};

struct RunResult {
  int exitCode = -1;  // exit status when the program exited normally
  int signal = 0;     // the signal that ended it, 0 when it exited
  bool timedOut = false;
  std::string out;  // standard output, bytes
  std::string err;  // standard error, bytes
};

class RunningProgram {
 public:
  // Starts the program; throws when it cannot. prepareChild, when given,
  // runs in the child just before the program starts (to set a resource
  // limit or change the user, for example).
  RunningProgram(const std::string& program, const std::vector<std::string>& arguments,
                 const RunOptions& options = {}, void (*prepareChild)() = nullptr);
  // Kills a program that is still running, so that a failing test leaves
  // nothing behind.
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  pid_t pid() const { return pid_; }
  const std::string& out() const { return result_.out; }
  const std::string& err() const { return result_.err; }

  // Collects output until standard output holds text, the program ends or
  // the limit passes. True when the text was shown.
  bool waitForOutput(const std::string& text, double seconds = 20);
  // The same for standard error.
  bool waitForError(const std::string& text, double seconds = 20);

  // Collects what is there and tells whether the program still runs.
  bool running();

  // Collects output until the program sleeps in the system call `number`
  // (SYS_read, SYS_write) on the file at path, ends, or the limit passes.
  // True when it was seen waiting there: the moment a test acts on, instead
  // of a guessed pause.
  bool waitUntilBlockedOn(long number, const std::string& path, double seconds = 20);

  void signal(int number);

  // Collects the rest of the output and waits for the end; a program still
  // running after the limit is killed and the result says so.
  RunResult finish(double seconds = 30);

 private:
  bool waitFor(const std::string& shown, const std::string& text, double seconds);
  bool collect(double seconds);
  void reap(bool block);

  pid_t pid_ = -1;
  int inFd_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
  std::string input_;
  size_t written_ = 0;
  bool ended_ = false;
  RunResult result_;
};

// Runs the program to its end, within options.timeLimitSeconds.
RunResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const RunOptions& options = {});

// For the prepareChild of a run: a child of root drops to the user and
// group nobody, so that file permissions hold for it; it ends with status
// 125 when it cannot.
void becomeNobody();

// True when thread or process `id` (of this user) sleeps right now in the
// system call `number` on a descriptor of the file at path (symbolic links
// followed), as /proc/ID/syscall and /proc/ID/fd tell.
bool blockedOn(pid_t id, long number, const std::string& path);
// Looks until it does, or the limit passes; true when it was seen.
bool waitUntilBlockedOn(pid_t id, long number, const std::string& path, double seconds = 20);

// Seconds on the monotonic clock, for waits with a limit.
double monotonicSeconds();
// Sleeps that long, for the pauses between the looks of such a wait.
void pauseMilliseconds(int milliseconds);

// How a run ended and what it showed (the first 2000 bytes of each), for
// assertion messages.
std::string describeRun(const RunResult& r);

// The build's bin/ folder, the source tree and the sample pictures.
std::string binFolder();
std::string sourceFolder();
std::string samplesFolder();
// The built kantero.
std::string kanteroProgram();

// The options of a kantero run in workingFolder that prints to printer
// (KANTERO_PRINTER), shows its texts in UTF-8 and makes its temporary
// folders in tmp (TMP, with TMPDIR removed).
RunOptions kanteroOptions(const std::string& workingFolder, const std::string& printer,
                          const std::string& tmp);

}  // namespace kantero::testing
