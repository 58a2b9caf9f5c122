#include "app/converter_runner.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/breaks.h"
#include "common/failure.h"
#include "common/file_names.h"

extern char** environ;

namespace kantero {
namespace {

constexpr const char kTempFileName[] = "KANTERO.KNP";
// How the child ends when the converter cannot be started, as a shell ends
// for a command it cannot run.
constexpr int kCannotStart = 127;
// Room for a path and the few bytes a name may gain.
constexpr size_t kNameCapacity = kPathLimit + 1 + 8;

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

}  // namespace

TempFolder::TempFolder() {
  const char* base = std::getenv("TMP");
  if (base == nullptr || *base == '\0') base = std::getenv("TMPDIR");
  if (base == nullptr || *base == '\0') base = "/tmp";
  char pattern[kNameCapacity];
  // Room for the file name behind the folder is checked now, so that a
  // path that cannot be made is noticed before anything is created.
  if (!joinPath(pattern, sizeof pattern - sizeof kTempFileName - 1, base, std::strlen(base),
                "kantero-XXXXXX")) {
    throw Failure(MessageId::kTempOpen, kExitParameter);
  }
  // The break handler learns of the folder before a break can come.
  holdBreaks(true);
  const bool made = mkdtemp(pattern) != nullptr;
  if (made) watchTempFolder(pattern);
  holdBreaks(false);
  if (!made) throw Failure(MessageId::kTempOpen, kExitParameter);
  folder_ = pattern;
  knpPath_ = folder_ + "/" + kTempFileName;
}

// Removed before the break handler forgets it, so that a break during the
// removal finishes it.
TempFolder::~TempFolder() {
  removeFolderTree(folder_.c_str());
  watchTempFolder(nullptr);
}

bool runConverter(const char* program, const std::string& fileName, const std::string& knpPath,
                  ColourSpace colourSpace, Screen& screen) {
  char path[kNameCapacity];
  if (!findConverter(program, path, sizeof path)) return false;
  if (setenv("KANTERO_COLOURSPACE", colourSpace == kHsv ? "1" : "0", 1) != 0) return false;

  char argument0[] = "KANTERO";
  char* arguments[] = {path, argument0, const_cast<char*>(fileName.c_str()),
                       const_cast<char*>(knpPath.c_str()), nullptr};
  screen.flush();
  const pid_t parent = getpid();
  // No break may come between the start of the child and the moment the
  // break handler knows of it.
  holdBreaks(true);
  const pid_t pid = fork();
  if (pid == 0) {
    // The converter gets the default action of every signal back, and
    // ends when kantero ends, however kantero ends (even by SIGKILL): the
    // kernel sends it SIGKILL then, and a kantero gone before this line
    // is noticed by the parent being another one.
    restoreBreakDefaults();
    holdBreaks(false);
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(kCannotStart);
    execve(path, arguments, environ);
    _exit(kCannotStart);
  }
  if (pid > 0) watchConverter(pid);
  holdBreaks(false);
  if (pid < 0) return false;

  int status = 0;
  pid_t waited;
  do {
    waited = waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  watchConverter(0);
  return waited == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace kantero
