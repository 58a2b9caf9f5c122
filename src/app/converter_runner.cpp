#include "app/converter_runner.h"

#include <ftw.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "common/failure.h"
#include "common/state.h"
#include "printer/channel.h"

extern char** environ;

namespace kantero {
namespace {

constexpr const char kTempFileName[] = "KANTERO.KNP";

// The running converter, for the break handler.
volatile pid_t converterPid = 0;

// Joins folder and name into out; false when it does not fit.
bool joinPath(char* out, size_t capacity, const char* folder, size_t folderLength,
              const char* name) {
  size_t nameLength = std::strlen(name);
  bool slash = folderLength > 0 && folder[folderLength - 1] != '/';
  if (folderLength + (slash ? 1 : 0) + nameLength >= capacity) return false;
  std::memcpy(out, folder, folderLength);
  size_t at = folderLength;
  if (slash) out[at++] = '/';
  std::memcpy(out + at, name, nameLength + 1);
  return true;
}

bool isExecutableFile(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISREG(info.st_mode) && access(path, X_OK) == 0;
}

// Looks for name beside the running program, then in ../libexec/kantero/
// relative to it (the installed layout: the converters' DOS-style names stay
// off everyone's PATH), then along PATH. /proc/self/exe names the program
// itself, so a symbolic link to kantero looks beside the file it names.
bool findConverter(const char* name, char* found, size_t capacity) {
  char self[kNameCapacity];
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length > 0) {
    self[length] = '\0';
    const char* slash = std::strrchr(self, '/');
    if (slash != nullptr) {
      // The folder keeps its closing '/', so that a program in / looks in /.
      size_t folderLength = static_cast<size_t>(slash - self) + 1;
      if (joinPath(found, capacity, self, folderLength, name) && isExecutableFile(found)) {
        return true;
      }
      char installed[kNameCapacity];
      if (joinPath(installed, sizeof installed, self, folderLength, "../libexec/kantero") &&
          joinPath(found, capacity, installed, std::strlen(installed), name) &&
          isExecutableFile(found)) {
        return true;
      }
    }
  }
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  for (const char* entry = path;; ++entry) {
    const char* end = std::strchr(entry, ':');
    size_t entryLength = end != nullptr ? static_cast<size_t>(end - entry) : std::strlen(entry);
    // An empty entry is the current folder.
    const char* folder = entryLength == 0 ? "." : entry;
    if (joinPath(found, capacity, folder, entryLength == 0 ? 1 : entryLength, name) &&
        isExecutableFile(found)) {
      return true;
    }
    if (end == nullptr) return false;
    entry = end;
  }
}

// Removes one entry met by the walk below; folders come after what they hold.
int removeEntry(const char* path, const struct stat*, int, FTW*) {
  remove(path);
  return 0;
}

// Removes the folder with everything a converter may have left in it, files
// and folders alike, without following links out of it.
void removeFolderTree(const char* folder) { nftw(folder, removeEntry, 16, FTW_DEPTH | FTW_PHYS); }

void onBreak(int signalNumber) {
  int savedErrno = errno;
  pid_t child = converterPid;
  if (child > 0) {
    kill(child, SIGKILL);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  // Only async-signal-safe calls here: the file name is known.
  settlePrinter();
  if (state.tempFolder[0] != '\0') {
    unlink(state.run.tempPath);
    rmdir(state.tempFolder);
  }
  errno = savedErrno;
  // The handler was reset to the default when it was entered.
  raise(signalNumber);
}

}  // namespace

bool makeTempFolder() {
  const char* base = std::getenv("TMP");
  if (base == nullptr || *base == '\0') base = std::getenv("TMPDIR");
  if (base == nullptr || *base == '\0') base = ".";
  char pattern[kNameCapacity];
  // Room for the file name behind the folder is checked now, so that a
  // path that cannot be made is noticed before anything is created.
  if (!joinPath(pattern, sizeof pattern - sizeof kTempFileName - 1, base, std::strlen(base),
                "kantero-XXXXXX")) {
    return false;
  }
  if (mkdtemp(pattern) == nullptr) return false;
  std::strcpy(state.tempFolder, pattern);
  joinPath(state.run.tempPath, sizeof state.run.tempPath, pattern, std::strlen(pattern),
           kTempFileName);
  return true;
}

void removeTempFolder() {
  if (state.tempFolder[0] == '\0') return;
  removeFolderTree(state.tempFolder);
  state.tempFolder[0] = '\0';
}

int runFormatConverter(const char* name) {
  char program[kNameCapacity];
  if (!findConverter(name, program, sizeof program)) return 1;
  if (setenv("KANTERO_COLOURSPACE", state.run.colourSpace == 1 ? "1" : "0", 1) != 0) return 1;

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, s);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  char argument0[] = "KANTERO";
  char* arguments[] = {program, argument0, state.run.fileName, state.run.tempPath, nullptr};
  flushMessages();
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, program, nullptr, &attributes, arguments, environ);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) return 1;
  converterPid = pid;
  int status = 0;
  pid_t waited;
  do {
    waited = waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  converterPid = 0;
  if (waited != pid) return 1;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

void installBreakHandler() {
  struct sigaction action {};
  action.sa_handler = onBreak;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
  addCleanup(settlePrinter);
  addCleanup(removeTempFolder);
}

}  // namespace kantero
