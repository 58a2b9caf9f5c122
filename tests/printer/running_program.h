// A program started in the background, for tests that act on it while it
// runs: wait until it shows a text, send it a signal, then collect how it
// ended.
//
// The program runs without a shell in its own process group, with the
// environment changes of RunOptions (its standardInput and time limit are
// not used here). Standard output and standard error are collected as bytes
// while the test waits. The destructor kills a program that is still
// running, so that a failing test leaves nothing behind.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/process.h"

extern char** environ;

namespace kantero::testing {

class RunningProgram {
 public:
  // prepareChild, when given, runs in the child just before the program
  // starts (to set a resource limit, for example).
  RunningProgram(const std::string& program, const std::vector<std::string>& arguments,
                 const RunOptions& options = {}, void (*prepareChild)() = nullptr) {
    std::vector<std::string> env = environmentFor(options);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe failed");
    }
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      setpgid(0, 0);
      ::signal(SIGPIPE, SIG_DFL);
      ::signal(SIGINT, SIG_DFL);
      int in = open("/dev/null", O_RDONLY);
      dup2(in, 0);
      dup2(out[1], 1);
      dup2(err[1], 2);
      if (!options.workingFolder.empty() && chdir(options.workingFolder.c_str()) != 0) _exit(126);
      if (prepareChild != nullptr) prepareChild();
      execve(program.c_str(), argv.data(), envp.data());
      _exit(127);
    }
    setpgid(pid_, pid_);
    close(out[1]);
    close(err[1]);
    outFd_ = out[0];
    errFd_ = err[0];
  }

  ~RunningProgram() {
    if (!ended_) {
      kill(-pid_, SIGKILL);
      reap(true);
    }
    if (outFd_ >= 0) close(outFd_);
    if (errFd_ >= 0) close(errFd_);
  }

  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  pid_t pid() const { return pid_; }
  const std::string& out() const { return result_.out; }
  const std::string& err() const { return result_.err; }

  // Collects output until standard output holds text, the program ends or
  // the limit passes. True when the text was shown.
  bool waitForOutput(const std::string& text, double seconds = 20) {
    double deadline = monotonicSeconds() + seconds;
    while (result_.out.find(text) == std::string::npos) {
      double left = deadline - monotonicSeconds();
      if (left <= 0 || !collect(left)) break;
    }
    return result_.out.find(text) != std::string::npos;
  }

  // Collects what is there and tells whether the program still runs.
  bool running() {
    while (collect(0)) {
    }
    if (!ended_) reap(false);
    return !ended_;
  }

  void signal(int number) { kill(pid_, number); }

  // Collects the rest of the output and waits for the end; a program still
  // running after the limit is killed and the result says so.
  RunResult finish(double seconds = 30) {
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
    if (!ended_) reap(true);
    return result_;
  }

 private:
  // Reads what one poll finds; false when nothing more can come or nothing
  // came within the time.
  bool collect(double seconds) {
    pollfd fds[2];
    int n = 0;
    if (outFd_ >= 0) fds[n++] = {outFd_, POLLIN, 0};
    if (errFd_ >= 0) fds[n++] = {errFd_, POLLIN, 0};
    if (n == 0) return false;
    int ready = poll(fds, static_cast<nfds_t>(n), static_cast<int>(seconds * 1000));
    if (ready < 0 && errno == EINTR) return true;
    if (ready <= 0) return false;
    char buffer[65536];
    for (int i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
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

  void reap(bool block) {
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

  pid_t pid_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
  bool ended_ = false;
  RunResult result_;
};

}  // namespace kantero::testing
