// SPDX-License-Identifier: Apache-2.0
// A signal that ends the run, sent at every moment of it: kantero is run
// under ptrace and stopped at its n-th moment, where it is sent the signal
// and let go, for every n from the start of the program to its end. The
// moments are its system calls, on the way in and on the way out, and,
// once it has begun on the printer file, every instruction between the end
// of a system call that makes, closes, renames or removes a file (or holds
// signals back) and the next system call: the narrow windows where what a
// handler knows of the files could lag behind the files themselves.
// Whenever the signal comes, the printer file is either as it was or the
// whole new page, and no private file stays beside it; in a folder that
// allows no new file, the file keeps its old content unless the page went
// in whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "faults/faults.h"

namespace kantero::testing {
namespace {

// What a traced run is given: the folder it runs in, its arguments, the
// printer, the temporary folder, and whether it runs as the user nobody.
struct TracedJob {
  std::string folder;
  std::vector<std::string> arguments;
  std::string printer;
  std::string tmp;
  bool asNobody = false;
  std::string log;  // where its standard error goes
};

// A moment of a run: its n-th system call stop (on the way in or out), or
// the step-th instruction after that stop (step 0: the stop itself).
struct Moment {
  int stop = 0;
  int step = 0;
  bool early = false;  // before the run began on the files watched
};

struct TracedRun {
  std::vector<Moment> moments;  // of a run to its end: every moment, in order
  int status = 0;               // as waitpid gives it
  bool ended = true;
};

// The system calls whose end opens a window of single steps.
bool opensAWindow(uint64_t call) {
  switch (call) {
    case SYS_openat:
    case SYS_close:
    case SYS_rename:
    case SYS_renameat:
    case SYS_renameat2:
    case SYS_unlink:
    case SYS_unlinkat:
    case SYS_fchmod:
    case SYS_fchown:
    case SYS_ftruncate:
    case SYS_fallocate:
    case SYS_rt_sigprocmask: return true;
    default: return false;
  }
}

// The most instructions stepped through after one such system call.
constexpr int kStepsPerWindow = 300;

// The text at address in the tracee, up to its first zero byte.
std::string textIn(pid_t pid, uint64_t address) {
  std::string text;
  for (int i = 0; i < 64; ++i) {
    errno = 0;
    const long word =
        ptrace(PTRACE_PEEKDATA, pid, reinterpret_cast<void*>(address + 8 * i), nullptr);
    if (errno != 0) break;
    for (int b = 0; b < 8; ++b) {
      const char c = static_cast<char>((static_cast<unsigned long>(word) >> (8 * b)) & 0xff);
      if (c == '\0') return text;
      text += c;
    }
  }
  return text;
}

// True when the tracee's next instruction is a system call (0F 05).
bool atSystemCall(pid_t pid) {
  user_regs_struct registers{};
  if (ptrace(PTRACE_GETREGS, pid, nullptr, &registers) != 0) return false;
  errno = 0;
  const long word = ptrace(PTRACE_PEEKTEXT, pid, reinterpret_cast<void*>(registers.rip), nullptr);
  return errno == 0 && (word & 0xffff) == 0x050f;
}

// Runs kantero on the job under ptrace. With at nullptr it runs to its
// end and lists its moments, stepping through every window; otherwise at
// *at it is sent signalNumber and let go, the windows before passed at full
// speed (the run is the same each time). Other signals for it are passed
// on. The windows begin once it opens a file whose path starts with one of
// watched.
TracedRun runTraced(const TracedJob& job, const std::vector<std::string>& watched, const Moment* at,
                    int signalNumber) {
  std::vector<std::string> words = {kanteroProgram()};
  words.insert(words.end(), job.arguments.begin(), job.arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // As a shell starts it: every signal at its default and none held
    // back, whatever the test inherited (a job in the background of a
    // script has SIGINT ignored).
    for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    raise(SIGSTOP);
    const int null = open("/dev/null", O_RDWR);
    const int log = open(job.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(log, STDERR_FILENO);
    if (chdir(job.folder.c_str()) != 0) _exit(126);
    setenv("KANTERO_PRINTER", job.printer.c_str(), 1);
    setenv("TMP", job.tmp.c_str(), 1);
    setenv("TMPDIR", job.tmp.c_str(), 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    // LeakSanitizer cannot work under ptrace: a sanitizer build leaves it out.
    const char* asan = std::getenv("ASAN_OPTIONS");
    setenv(
        "ASAN_OPTIONS",
        (std::string(asan != nullptr ? asan : "") + (asan != nullptr ? ":" : "") + "detect_leaks=0")
            .c_str(),
        1);
    if (job.asNobody) becomeNobody();
    execv(argv[0], argv.data());
    _exit(127);
  }
  TracedRun run;
  int status = 0;
  waitpid(pid, &status, 0);
  ptrace(PTRACE_SETOPTIONS, pid, nullptr,
         reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL));
  uint64_t call = 0;      // the system call last entered
  bool watching = false;  // the run has begun on the files watched
  int stops = 0;          // system call stops so far
  int window = -1;        // the stop whose window is being stepped through
  int stepped = 0;        // instructions of it stepped through
  int stepsLeft = 0;      // and still to step
  bool signalled = false;
  ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr);
  while (!signalled) {
    const pid_t waited = waitpid(pid, &status, 0);
    if (waited < 0 && errno == EINTR) continue;
    if (waited != pid) break;
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      run.status = status;
      return run;
    }
    const int stop = WSTOPSIG(status);
    int passOn = 0;
    if (stop == (SIGTRAP | 0x80)) {
      __ptrace_syscall_info info{};
      ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void*>(sizeof info), &info);
      if (info.op == PTRACE_SYSCALL_INFO_ENTRY) call = info.entry.nr;
      // glibc asks for random bits now and then (mkstemp's names): that
      // call is no moment, so that the moments are the same in every run.
      if (call != SYS_getrandom) {
        signalled = at != nullptr && at->stop == stops && at->step == 0;
        if (at == nullptr) run.moments.push_back({stops, 0, !watching});
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY && !watching && call == SYS_openat) {
          const std::string path = textIn(pid, info.entry.args[1]);
          for (const std::string& prefix : watched) {
            watching = watching || path.compare(0, prefix.size(), prefix) == 0;
          }
        } else if (info.op == PTRACE_SYSCALL_INFO_EXIT && watching && opensAWindow(call)) {
          if (at == nullptr || at->stop == stops) {
            window = stops;
            stepped = 0;
            stepsLeft = at == nullptr ? kStepsPerWindow : at->step;
          }
        }
        ++stops;
      }
    } else if (stop == SIGTRAP && (status >> 16) == 0 && stepsLeft > 0) {
      ++stepped;
      --stepsLeft;
      if (at == nullptr) {
        run.moments.push_back({window, stepped});
        if (atSystemCall(pid)) stepsLeft = 0;
      } else {
        signalled = stepsLeft == 0;
      }
    } else if (stop != SIGTRAP) {
      passOn = stop;
    }
    if (signalled) {
      kill(pid, signalNumber);
      ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
      break;
    }
    const bool step = stepsLeft > 0 && !atSystemCall(pid);
    if (!step && stepsLeft > 0 && at != nullptr) {
      // This time the window ends sooner: the signal comes where it ends.
      kill(pid, signalNumber);
      ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
      break;
    }
    ptrace(step ? PTRACE_SINGLESTEP : PTRACE_SYSCALL, pid, nullptr,
           reinterpret_cast<void*>(static_cast<intptr_t>(passOn)));
  }
  // Let go: it ends by itself.
  const double deadline = monotonicSeconds() + 20;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (monotonicSeconds() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      run.ended = false;
      break;
    }
    pauseMilliseconds(1);
  }
  run.status = status;
  return run;
}

std::vector<std::string> privateFiles(const std::string& folder) {
  std::vector<std::string> found;
  for (const std::string& name : folderEntries(folder)) {
    if (name.find(".kantero-") != std::string::npos) found.push_back(name);
  }
  return found;
}

// Every how many moments are tried: a sanitizer build's kantero makes
// some eight times as many, each run far slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kSanitizedStride = 6;
#else
constexpr size_t kSanitizedStride = 1;
#endif

struct Setting {
  const char* name;
  bool folderTakesNewFiles;
};

TEST(SignalAtEveryMoment, LeavesTheOldFileOrTheWholePageAndNoPrivateFile) {
  const int signals[] = {SIGINT, SIGTERM, SIGHUP};
  for (const Setting& setting : {Setting{"a folder that takes new files", true},
                                 Setting{"a folder that takes no new file", false}}) {
    SCOPED_TRACE(setting.name);
    if (!setting.folderTakesNewFiles && geteuid() != 0) {
      GTEST_SKIP() << "a folder closed to new files needs a user it is closed to (run as root)";
    }
    TempFolder folder;
    chmod(folder.path().c_str(), 0755);
    folder.write("PICTURE.KNP", knpGreyPicture(64, 48));
    chmod(folder.file("PICTURE.KNP").c_str(), 0644);
    mkdir(folder.file("tmp").c_str(), 0777);
    chmod(folder.file("tmp").c_str(), 0777);
    TempFolder logs;
    chmod(logs.path().c_str(), 0777);
    TracedJob job{folder.path(),      {"-x200", "-d4", "PICTURE.KNP"}, folder.file("printer.prn"),
                  folder.file("tmp"), !setting.folderTakesNewFiles,    logs.file("standard-error")};
    const std::string old = "the page of an earlier run, longer than nothing\n";
    auto resetPrinterFile = [&] {
      folder.write("printer.prn", old);
      chmod(folder.file("printer.prn").c_str(), 0666);
    };

    // The whole page, and how many system call stops the run makes.
    resetPrinterFile();
    const std::vector<std::string> watched = {folder.path() + "/", folder.file("tmp")};
    const TracedRun whole = runTraced(job, watched, nullptr, 0);
    ASSERT_TRUE(WIFEXITED(whole.status) && WEXITSTATUS(whole.status) == 0)
        << "status " << whole.status << ", standard error: " << logs.read("standard-error");
    const std::string page = folder.read("printer.prn");
    ASSERT_NE(page, old);
    ASSERT_TRUE(endsWith(page, kEject));
    ASSERT_GT(whole.moments.size(), 50u);

    int endedBySignal = 0;
    int trials = 0;
    std::vector<std::string> faults;  // the moments that left something wrong, and what
    for (size_t at = 0; at < whole.moments.size(); ++at) {
      const Moment& moment = whole.moments[at];
      // The start of the program, before any printer file, is sampled;
      // so is all of a sanitizer build, whose runs are far longer.
      if (at % (moment.early ? 8 * kSanitizedStride : kSanitizedStride) != 0) continue;
      ++trials;
      const int signal = signals[at % 3];
      resetPrinterFile();
      const TracedRun end = runTraced(job, watched, &moment, signal);
      ASSERT_TRUE(end.ended) << "the run did not end";
      const bool bySignal = WIFSIGNALED(end.status) && WTERMSIG(end.status) == signal;
      const bool printed = WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0;
      endedBySignal += bySignal ? 1 : 0;
      const std::string after = folder.read("printer.prn");
      std::string fault;
      if (!bySignal && !printed) fault = "it ended with status " + std::to_string(end.status);
      if (after != old && after != page) {
        fault = "the printer file is neither the old one nor the page: " +
                std::to_string(after.size()) + " bytes";
      }
      if (printed && after != page) fault = "it printed, but the page is not in the file";
      for (const std::string& name : privateFiles(folder.path())) fault = name + " stays behind";
      if (!folderEntries(folder.file("tmp")).empty()) fault = "a temporary file stays behind";
      if (!fault.empty()) {
        faults.push_back("signal " + std::to_string(signal) + " at system call stop " +
                         std::to_string(moment.stop) + ", step " + std::to_string(moment.step) +
                         ": " + fault);
        // The next trial starts clean.
        for (const std::string& name : folderEntries(folder.path())) {
          if (name.find(".kantero-") != std::string::npos) unlink(folder.file(name).c_str());
        }
      }
    }
    EXPECT_EQ(faults, std::vector<std::string>());
    // Nearly every moment is inside the run.
    EXPECT_GT(endedBySignal, trials * 9 / 10);
    std::printf("%s: %d moments tried, %d ended by the signal\n", setting.name, trials,
                endedBySignal);
  }
}

}  // namespace
}  // namespace kantero::testing
