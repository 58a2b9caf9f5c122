#include "app/breaks.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/file_names.h"

namespace kantero {
namespace {

// The signals whose default action ends the process, but SIGPIPE, which
// kantero ignores (a printer that closes its pipe is a block not taken).
constexpr int kBreakSignals[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,
                                 SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPOLL};

volatile pid_t converterPid = 0;
Destination* volatile printer = nullptr;
char tempFolder[kPathLimit + 1];
volatile sig_atomic_t tempFolderSet = 0;

sigset_t breakSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kBreakSignals) sigaddset(&set, s);
  return set;
}

// One folder level of removeFolderTree: removes what the open folder holds
// (taking ownership of folderFd), descending into folders while depth
// allows. Entries removed while the folder is being listed may make the
// listing skip others, so it is listed again as long as a pass removed
// something.
void removeContents(int folderFd, int depth) {
  constexpr int kPasses = 8;
  alignas(8) char entries[4096];
  for (int pass = 0; pass < kPasses; ++pass) {
    bool removedAny = false;
    lseek(folderFd, 0, SEEK_SET);
    for (;;) {
      const long bytes = syscall(SYS_getdents64, folderFd, entries, sizeof entries);
      if (bytes <= 0) break;
      for (long at = 0; at < bytes;) {
        const auto* entry = reinterpret_cast<const struct dirent64*>(entries + at);
        at += entry->d_reclen;
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        if (unlinkat(folderFd, name, 0) == 0) {
          removedAny = true;
          continue;
        }
        if (errno != EISDIR && errno != EPERM) continue;
        if (depth > 0) {
          const int inner = openat(folderFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
          if (inner >= 0) removeContents(inner, depth - 1);
        }
        if (unlinkat(folderFd, name, AT_REMOVEDIR) == 0) removedAny = true;
      }
    }
    if (!removedAny) break;
  }
  close(folderFd);
}

void onBreak(int signalNumber);

// Gives every signal that onBreak catches its default action back (those
// ignored at the start were never caught, and stay ignored). Safe in a
// signal handler.
void uncatchBreaks() {
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  sigemptyset(&defaults.sa_mask);
  for (int s : kBreakSignals) {
    struct sigaction current {};
    if (sigaction(s, nullptr, &current) == 0 && current.sa_handler == onBreak) {
      sigaction(s, &defaults, nullptr);
    }
  }
}

void onBreak(int signalNumber) {
  const int savedErrno = errno;
  // Whatever comes next ends the process by its default action, once this
  // handler has done its work.
  uncatchBreaks();

  const pid_t child = converterPid;
  if (child > 0) {
    kill(child, SIGKILL);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  if (Destination* destination = printer) destination->abandon();
  if (tempFolderSet) removeFolderTree(tempFolder);
  errno = savedErrno;
  // Delivered when the handler returns and the signals it held come again.
  raise(signalNumber);
}

}  // namespace

// A signal ignored when kantero starts stays ignored, as for a program
// started under nohup, or with SIGXFSZ ignored so that a write beyond the
// file size limit fails instead.
void installBreakHandlers() {
  struct sigaction action {};
  action.sa_handler = onBreak;
  action.sa_mask = breakSignalSet();
  action.sa_flags = 0;
  for (int s : kBreakSignals) {
    struct sigaction current {};
    if (sigaction(s, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    sigaction(s, &action, nullptr);
  }
}

void restoreBreakDefaults() {
  uncatchBreaks();
  signal(SIGPIPE, SIG_DFL);
}

void holdBreaks(bool block) {
  sigset_t set = breakSignalSet();
  sigprocmask(block ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

void watchConverter(pid_t pid) { converterPid = pid; }

void watchPrinter(Destination* destination) { printer = destination; }

void watchTempFolder(const char* path) {
  tempFolderSet = 0;
  if (path == nullptr) return;
  std::strncpy(tempFolder, path, sizeof tempFolder - 1);
  tempFolder[sizeof tempFolder - 1] = '\0';
  tempFolderSet = 1;
}

void removeFolderTree(const char* path) {
  constexpr int kDepth = 32;
  int folder = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return;
  removeContents(folder, kDepth);
  rmdir(path);
}

}  // namespace kantero
