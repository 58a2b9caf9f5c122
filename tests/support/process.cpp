// SPDX-License-Identifier: Apache-2.0
#include "support/process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace kantero::testing {
namespace {

// The environment a program started with these options gets: this
// process's, with the options' changes, as NAME=value strings.
std::vector<std::string> environmentFor(const RunOptions& options) {
  std::map<std::string, std::string> variables;
  for (char** e = environ; *e != nullptr; ++e) {
    const char* eq = std::strchr(*e, '=');
    if (eq == nullptr) continue;
    variables[std::string(*e, static_cast<size_t>(eq - *e))] = eq + 1;
  }
  for (const auto& [name, value] : options.environment) {
    if (value) {
      variables[name] = *value;
    } else {
      variables.erase(name);
    }
  }
  std::vector<std::string> result;
  for (const auto& [name, value] : variables) result.push_back(name + "=" + value);
  return result;
}

// Writes to the child's standard input without dying of SIGPIPE when the
// child has closed it (a program that never reads its input): the signal
// is held while the write runs, and one that the write raised is taken
// away unseen, so that the write fails with EPIPE instead.
ssize_t writeToChild(int fd, const void* bytes, size_t count) {
  sigset_t pipeSignal, before;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
  const ssize_t written = write(fd, bytes, count);
  const int error = errno;
  if (written < 0 && error == EPIPE && !sigismember(&before, SIGPIPE)) {
    const timespec now{0, 0};
    sigtimedwait(&pipeSignal, nullptr, &now);
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = error;
  return written;
}

}  // namespace

bool blockedOn(pid_t id, long number, const std::string& path) {
  const std::string proc = "/proc/" + std::to_string(id);
  // "NUMBER ARG0 ..." while it sleeps in a call, "running" while it runs.
  std::FILE* file = std::fopen((proc + "/syscall").c_str(), "r");
  if (file == nullptr) return false;
  long call = -1;
  unsigned long descriptor = 0;
  const bool read = std::fscanf(file, "%ld %lx", &call, &descriptor) == 2;
  std::fclose(file);
  if (!read || call != number) return false;
  char target[4096];
  const std::string link = proc + "/fd/" + std::to_string(descriptor);
  const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
  if (length <= 0) return false;
  target[length] = '\0';
  char* wanted = realpath(path.c_str(), nullptr);
  const bool same = wanted != nullptr && std::strcmp(wanted, target) == 0;
  std::free(wanted);
  return same;
}

bool waitUntilBlockedOn(pid_t id, long number, const std::string& path, double seconds) {
  const double deadline = monotonicSeconds() + seconds;
  while (!blockedOn(id, number, path)) {
    if (monotonicSeconds() > deadline) return false;
    pauseMilliseconds(5);
  }
  return true;
}

double monotonicSeconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void pauseMilliseconds(int milliseconds) {
  timespec t{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  nanosleep(&t, nullptr);
}

RunningProgram::RunningProgram(const std::string& program,
                               const std::vector<std::string>& arguments, const RunOptions& options,
                               void (*prepareChild)())
    : input_(options.standardInput) {
  // Everything the child needs is made before the fork.
  std::vector<std::string> env = environmentFor(options);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args{program};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int in[2] = {-1, -1}, out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0 ||
      (!input_.empty() && pipe2(in, O_CLOEXEC) != 0)) {
    throw std::runtime_error("pipe failed");
  }
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    setpgid(0, 0);
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    int input = input_.empty() ? open("/dev/null", O_RDONLY | O_CLOEXEC) : in[0];
    dup2(input, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    if (!options.workingFolder.empty() && chdir(options.workingFolder.c_str()) != 0) _exit(126);
    if (options.fileSizeLimit) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{static_cast<rlim_t>(*options.fileSizeLimit),
                         static_cast<rlim_t>(*options.fileSizeLimit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
    }
    if (prepareChild != nullptr) prepareChild();
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // Set here too, so that a signal to the group reaches the child even
  // before it has run its own setpgid.
  setpgid(pid_, pid_);
  close(out[1]);
  close(err[1]);
  outFd_ = out[0];
  errFd_ = err[0];
  if (!input_.empty()) {
    close(in[0]);
    inFd_ = in[1];
    fcntl(inFd_, F_SETFL, O_NONBLOCK);
  }
}

RunningProgram::~RunningProgram() {
  if (!ended_) {
    kill(-pid_, SIGKILL);
    reap(true);
  }
  for (int fd : {inFd_, outFd_, errFd_}) {
    if (fd >= 0) close(fd);
  }
}

bool RunningProgram::waitForOutput(const std::string& text, double seconds) {
  return waitFor(result_.out, text, seconds);
}

bool RunningProgram::waitForError(const std::string& text, double seconds) {
  return waitFor(result_.err, text, seconds);
}

// Collects output until shown (result_.out or result_.err) holds text.
bool RunningProgram::waitFor(const std::string& shown, const std::string& text, double seconds) {
  double deadline = monotonicSeconds() + seconds;
  while (shown.find(text) == std::string::npos) {
    double left = deadline - monotonicSeconds();
    if (left <= 0 || !collect(left)) break;
  }
  return shown.find(text) != std::string::npos;
}

bool RunningProgram::running() {
  while (collect(0)) {
  }
  if (!ended_) reap(false);
  return !ended_;
}

void RunningProgram::signal(int number) { kill(pid_, number); }

bool RunningProgram::waitUntilBlockedOn(long number, const std::string& path, double seconds) {
  const double deadline = monotonicSeconds() + seconds;
  while (running()) {
    if (blockedOn(pid_, number, path)) return true;
    if (monotonicSeconds() > deadline) return false;
    if (!collect(0.005)) pauseMilliseconds(1);
  }
  return false;
}

RunResult RunningProgram::finish(double seconds) {
  double deadline = monotonicSeconds() + seconds;
  while (outFd_ >= 0 || errFd_ >= 0) {
    double left = deadline - monotonicSeconds();
    if (left <= 0) {
      result_.timedOut = true;
      kill(-pid_, SIGKILL);
      break;
    }
    collect(left);
  }
  if (inFd_ >= 0) {
    close(inFd_);
    inFd_ = -1;
  }
  if (!ended_) reap(true);
  return result_;
}

// Feeds standard input and reads what one poll finds; false when nothing
// more can come or nothing came within the time.
bool RunningProgram::collect(double seconds) {
  pollfd fds[3];
  int n = 0;
  if (outFd_ >= 0) fds[n++] = {outFd_, POLLIN, 0};
  if (errFd_ >= 0) fds[n++] = {errFd_, POLLIN, 0};
  if (n == 0) return false;
  if (inFd_ >= 0) fds[n++] = {inFd_, POLLOUT, 0};
  int ready = poll(fds, static_cast<nfds_t>(n), static_cast<int>(seconds * 1000));
  if (ready < 0 && errno == EINTR) return true;
  if (ready <= 0) return false;
  char buffer[65536];
  for (int i = 0; i < n; ++i) {
    if (fds[i].revents == 0) continue;
    if (fds[i].fd == inFd_) {
      ssize_t w = writeToChild(inFd_, input_.data() + written_, input_.size() - written_);
      if (w > 0) written_ += static_cast<size_t>(w);
      if ((w < 0 && errno != EAGAIN && errno != EINTR) || written_ == input_.size()) {
        close(inFd_);
        inFd_ = -1;
      }
      continue;
    }
    int& fd = fds[i].fd == outFd_ ? outFd_ : errFd_;
    ssize_t r = read(fd, buffer, sizeof buffer);
    if (r > 0) {
      (&fd == &outFd_ ? result_.out : result_.err).append(buffer, static_cast<size_t>(r));
    } else if (r == 0 || errno != EINTR) {
      close(fd);
      fd = -1;
    }
  }
  return true;
}

void RunningProgram::reap(bool block) {
  int status = 0;
  pid_t got;
  do {
    got = waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (got < 0 && errno == EINTR);
  if (got != pid_) return;
  ended_ = true;
  if (WIFEXITED(status)) result_.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result_.signal = WTERMSIG(status);
}

RunResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const RunOptions& options) {
  RunningProgram running(program, arguments, options);
  return running.finish(options.timeLimitSeconds);
}

std::string describeRun(const RunResult& r) {
  std::string how = r.timedOut      ? "timed out"
                    : r.signal != 0 ? "killed by signal " + std::to_string(r.signal)
                                    : "exit " + std::to_string(r.exitCode);
  return how + "\nstdout: " + r.out.substr(0, 2000) + "\nstderr: " + r.err.substr(0, 2000);
}

std::string binFolder() { return KANTERO_BIN_FOLDER; }
std::string sourceFolder() { return KANTERO_SOURCE_FOLDER; }
std::string samplesFolder() { return std::string(KANTERO_SOURCE_FOLDER) + "/tests/samples"; }
std::string kanteroProgram() { return binFolder() + "/kantero"; }

RunOptions kanteroOptions(const std::string& workingFolder, const std::string& printer,
                          const std::string& tmp) {
  RunOptions options;
  options.workingFolder = workingFolder;
  options.environment["KANTERO_PRINTER"] = printer;
  options.environment["LC_ALL"] = "C.UTF-8";
  options.environment["TMP"] = tmp;
  options.environment["TMPDIR"] = std::nullopt;
  return options;
}

void becomeNobody() {
  if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(125);
}

}  // namespace kantero::testing
