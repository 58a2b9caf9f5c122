// SPDX-License-Identifier: Apache-2.0
#include "picture/converter_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "common/descriptor_io.h"
#include "common/failure.h"
#include "common/file_names.h"
#include "picture/live_conversions.h"

extern char** environ;

namespace kantero {
namespace {

constexpr const char kTempFileName[] = "KANTERO.KNP";
constexpr const char kColourSpaceVariable[] = "KANTERO_COLOURSPACE";
// How the child ends when the converter cannot be started, as a shell ends
// for a command it cannot run.
constexpr int kCannotStart = 127;
// Room for a path and the few bytes a name may gain.
constexpr size_t kNameCapacity = kPathLimit + 1 + 8;
// The converter's lines kept when gathered: the last of them.
constexpr size_t kLinesKept = 4096;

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

// This process's environment with the grey formula of the conversion, as
// NAME=value strings: the child's own, handed to execve.
std::vector<std::string> converterEnvironment(ColourSpace colourSpace) {
  std::vector<std::string> variables;
  const size_t nameLength = sizeof kColourSpaceVariable - 1;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    if (std::strncmp(*e, kColourSpaceVariable, nameLength) == 0 && (*e)[nameLength] == '=') {
      continue;
    }
    variables.emplace_back(*e);
  }
  variables.push_back(std::string(kColourSpaceVariable) + (colourSpace == kHsv ? "=1" : "=0"));
  return variables;
}

// In the child, between fork and exec: every signal this process catches
// gets its default action back (those ignored stay ignored, as for a
// program started under nohup) and SIGPIPE, which the front ends ignore,
// too; then the signals come again. Only system calls.
void giveSignalsBack(const sigset_t& mask) {
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  sigemptyset(&defaults.sa_mask);
  for (int s = 1; s < NSIG; ++s) {
    struct sigaction current {};
    if (sigaction(s, nullptr, &current) != 0) continue;
    if (s == SIGPIPE || (current.sa_handler != SIG_IGN && current.sa_handler != SIG_DFL)) {
      sigaction(s, &defaults, nullptr);
    }
  }
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
}

// Adds more of the converter's lines to those kept, keeping the last
// kLinesKept bytes.
void appendLines(std::string& lines, const std::string& more) {
  lines += more;
  if (lines.size() > kLinesKept) lines.erase(0, lines.size() - kLinesKept);
}

// Reads the converter's lines until it closes its end, keeping the last
// kLinesKept bytes.
std::string gatherLines(int fd) {
  std::string lines;
  char buffer[1024];
  ssize_t n;
  while ((n = readOnce(fd, buffer, sizeof buffer)) > 0) {
    lines.append(buffer, static_cast<size_t>(n));
    if (lines.size() > 2 * kLinesKept) lines.erase(0, lines.size() - kLinesKept);
  }
  if (lines.size() > kLinesKept) lines.erase(0, lines.size() - kLinesKept);
  return lines;
}

// The last line of the converter's lines that says anything.
std::string lastLine(const std::string& lines) {
  const size_t end = lines.find_last_not_of("\r\n");
  if (end == std::string::npos) return "";
  const size_t newline = lines.rfind('\n', end);
  const size_t first = newline == std::string::npos ? 0 : newline + 1;
  return lines.substr(first, end + 1 - first);
}

struct ChildEnd {
  int status = 0;      // as waitpid gives it
  int startError = 0;  // the errno when the child could not be made
  std::string lines;
};

// A converter started and not yet waited for.
struct Child {
  pid_t pid = -1;
  int slot = -1;       // among the live conversions
  int linesFd = -1;    // the read end of its lines, when they are gathered
  int startError = 0;  // the errno when it could not be made (pid -1)
};

Child startChild(char* path, char** arguments, char** environment, ConverterLines lines) {
  Child child;
  int linesPipe[2] = {-1, -1};
  if (lines == ConverterLines::kGathered && pipe2(linesPipe, O_CLOEXEC) != 0) {
    child.startError = errno;
    return child;
  }
  // No signal may come between the start of the child and the moment the
  // break handler knows of it.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    if (linesPipe[1] >= 0) dup2(linesPipe[1], STDERR_FILENO);
    giveSignalsBack(before);
    // The converter ends when this process ends, however it ends (even by
    // SIGKILL): the kernel sends it SIGKILL then, and a process gone
    // before this line is noticed by the parent being another one.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(kCannotStart);
    execve(path, arguments, environment);
    _exit(kCannotStart);
  }
  const int forkError = errno;
  child.pid = pid;
  child.slot = pid > 0 ? watchConverter(pid) : -1;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (linesPipe[1] >= 0) close(linesPipe[1]);
  if (pid < 0) {
    child.startError = forkError;
    if (linesPipe[0] >= 0) close(linesPipe[0]);
  } else {
    child.linesFd = linesPipe[0];
  }
  return child;
}

// Gathers the child's remaining lines, waits for it and lets the break
// handler forget it.
ChildEnd waitForChild(Child& child, std::string lines = {}) {
  ChildEnd end;
  end.startError = child.startError;
  if (child.pid < 0) return end;
  if (child.linesFd >= 0) {
    appendLines(lines, gatherLines(child.linesFd));
    close(child.linesFd);
    child.linesFd = -1;
  }
  end.lines = std::move(lines);
  pid_t waited;
  do {
    waited = waitpid(child.pid, &end.status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited != child.pid) end.status = W_EXITCODE(kCannotStart, 0);
  releaseConverter(child.slot);
  child.pid = -1;
  return end;
}

bool convertedWell(const ChildEnd& end) {
  return end.startError == 0 && WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0;
}

// Why the converter did not convert, in English.
std::string failureReason(const char* program, const ChildEnd& end) {
  if (end.startError != 0) {
    return std::string("cannot start the converter ") + program + ": " +
           std::strerror(end.startError);
  }
  const std::string said = lastLine(end.lines);
  if (!said.empty()) return said;
  if (WIFSIGNALED(end.status)) {
    return std::string("the converter ") + program + " was ended by signal " +
           std::to_string(WTERMSIG(end.status));
  }
  if (WEXITSTATUS(end.status) == kCannotStart) {
    return std::string("the converter ") + program + " could not be started";
  }
  return std::string("the converter ") + program + " failed (exit status " +
         std::to_string(WEXITSTATUS(end.status)) + ")";
}

// Finds the converter of `format` and starts it on picturePath into the
// folder's KNP path, as convertPicture says.
Child startConverter(const PictureFormat& format, const std::string& picturePath,
                     const ConversionFolder& folder, ColourSpace colourSpace,
                     ConverterLines lines) {
  char path[kNameCapacity];
  if (!findConverter(format.converterProgram, path, sizeof path)) {
    throw Failure(format.converterMissing, kExitUnusableFile,
                  std::string("the converter ") + format.converterProgram +
                      " is neither beside the program, nor in ../libexec/kantero beside it, "
                      "nor along PATH");
  }
  std::vector<std::string> environment = converterEnvironment(colourSpace);
  std::vector<char*> environmentPointers;
  for (std::string& variable : environment) environmentPointers.push_back(variable.data());
  environmentPointers.push_back(nullptr);
  char argument0[] = "KANTERO";
  std::string picture = picturePath, knp = folder.knpPath();
  char* arguments[] = {path, argument0, picture.data(), knp.data(), nullptr};
  return startChild(path, arguments, environmentPointers.data(), lines);
}

// Throws the format's failure unless the converter exited with status 0.
void refuseFailedConversion(const PictureFormat& format, const ChildEnd& end) {
  if (!convertedWell(end)) {
    throw Failure(format.converterMissing, kExitUnusableFile,
                  failureReason(format.converterProgram, end));
  }
}

}  // namespace

ConversionFolder::ConversionFolder() {
  const char* base = std::getenv("TMP");
  if (base == nullptr || *base == '\0') base = std::getenv("TMPDIR");
  if (base == nullptr || *base == '\0') base = "/tmp";
  char pattern[kNameCapacity];
  // Room for the file name behind the folder is checked now, so that a
  // path that cannot be made is noticed before anything is created.
  if (!joinPath(pattern, sizeof pattern - sizeof kTempFileName - 1, base, std::strlen(base),
                "kantero-XXXXXX")) {
    throw Failure(MessageId::kTempOpen, kExitParameter,
                  std::string("the temporary folder's name is too long: ") + base);
  }
  // The slot is live before the folder exists, so that a break during
  // mkdtemp still removes it.
  slot_ = claimFolder(pattern);
  if (slot_ < 0) {
    throw Failure(MessageId::kTempOpen, kExitParameter,
                  "too many conversions at once for private temporary folders");
  }
  if (mkdtemp(folderPath(slot_)) == nullptr) {
    const int error = errno;
    releaseFolder(slot_);
    throw Failure(
        MessageId::kTempOpen, kExitParameter,
        std::string("cannot make a private folder in ") + base + ": " + std::strerror(error));
  }
  folder_ = folderPath(slot_);
  knpPath_ = folder_ + "/" + kTempFileName;
}

// Removed before the slot is released, so that a break during the removal
// finishes it.
ConversionFolder::~ConversionFolder() {
  removeFolderTree(folder_.c_str());
  releaseFolder(slot_);
}

std::string convertPicture(const PictureFormat& format, const std::string& picturePath,
                           const ConversionFolder& folder, ColourSpace colourSpace,
                           ConverterLines lines) {
  Child child = startConverter(format, picturePath, folder, colourSpace, lines);
  const ChildEnd end = waitForChild(child);
  refuseFailedConversion(format, end);
  return end.lines;
}

// The converter's output as a ByteSource of its own, which the picture
// reading it owns while the conversion lives on.
class StreamedConversion::Output final : public ByteSource {
 public:
  explicit Output(StreamedConversion& conversion) : conversion_(conversion) {}
  ssize_t readSome(uint8_t* buffer, size_t count) override {
    return conversion_.readOutput(buffer, count);
  }

 private:
  StreamedConversion& conversion_;
};

StreamedConversion::StreamedConversion(const PictureFormat& format, const std::string& picturePath,
                                       const ConversionFolder& folder, ColourSpace colourSpace,
                                       ConverterLines lines)
    : format_(format), knpPath_(folder.knpPath()) {
  // Opened before the converter starts, so that its open for writing finds
  // a reader and does not wait. Where the temporary folder can hold no
  // FIFO (a file system without them), the converter writes its file
  // there as it always has, and the output reads as ended at once.
  if (mkfifo(knpPath_.c_str(), 0600) == 0) {
    fifo_ = open(knpPath_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fifo_ < 0) unlink(knpPath_.c_str());
  }
  if (fifo_ >= 0) {
    struct stat fifo {};
    fstat(fifo_, &fifo);
    fifoDevice_ = fifo.st_dev;
    fifoInode_ = fifo.st_ino;
    // A smaller pipe only makes the converter wait more often.
    fcntl(fifo_, F_SETPIPE_SZ, kPipeBytes);
  }
  Child child;
  try {
    child = startConverter(format, picturePath, folder, colourSpace, lines);
    if (child.pid < 0) refuseFailedConversion(format, waitForChild(child));
  } catch (...) {
    if (fifo_ >= 0) close(fifo_);
    throw;
  }
  pid_ = child.pid;
  slot_ = child.slot;
  linesFd_ = child.linesFd;
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
}

StreamedConversion::~StreamedConversion() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    Child child{pid_, slot_, linesFd_, 0};
    waitForChild(child);
  } else if (linesFd_ >= 0) {
    close(linesFd_);
  }
  if (pidfd_ >= 0) close(pidfd_);
  if (fifo_ >= 0) close(fifo_);
}

std::unique_ptr<ByteSource> StreamedConversion::output() { return std::make_unique<Output>(*this); }

ssize_t StreamedConversion::readOutput(uint8_t* buffer, size_t count) {
  for (;;) {
    if (outputEnded_ || fifo_ < 0) return 0;
    const ssize_t n = read(fifo_, buffer, count);
    if (n > 0) {
      writerSeen_ = true;
      return n;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return -1;
    // 0: no writer holds the FIFO now: it closed it, or none came yet.
    // EAGAIN: a writer holds it with nothing in it yet.
    if ((n == 0 && writerSeen_) || converterEnded_) {
      outputEnded_ = true;
      return 0;
    }
    waitForNews();
  }
}

void StreamedConversion::waitForNews() {
  struct pollfd watched[3];
  nfds_t count = 0;
  watched[count++] = {fifo_, POLLIN, 0};
  const nfds_t pidAt = pidfd_ >= 0 ? count++ : 0;
  if (pidfd_ >= 0) watched[pidAt] = {pidfd_, POLLIN, 0};
  const nfds_t linesAt = linesFd_ >= 0 ? count++ : 0;
  if (linesFd_ >= 0) watched[linesAt] = {linesFd_, POLLIN, 0};
  // Without a pidfd the converter's end is looked for this often.
  constexpr int kLookMilliseconds = 20;
  if (poll(watched, count, pidfd_ >= 0 ? -1 : kLookMilliseconds) < 0) return;
  // A FIFO that a writer opened and closed again without writing hangs up
  // (Linux tells it apart from one that no writer has opened yet).
  if ((watched[0].revents & POLLHUP) != 0) writerSeen_ = true;
  if (linesFd_ >= 0 && watched[linesAt].revents != 0) {
    char said[1024];
    const ssize_t n = readOnce(linesFd_, said, sizeof said);
    if (n > 0) {
      appendLines(lines_, std::string(said, static_cast<size_t>(n)));
    } else {
      close(linesFd_);
      linesFd_ = -1;
    }
  }
  if (pidfd_ >= 0) {
    if (watched[pidAt].revents != 0) converterEnded_ = true;
  } else {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid_) {
      converterEnded_ = true;
    }
  }
}

std::string StreamedConversion::finish() {
  uint8_t dropped[64 * 1024];
  while (readOutput(dropped, sizeof dropped) > 0) {
  }
  Child child{pid_, slot_, linesFd_, 0};
  pid_ = -1;
  linesFd_ = -1;
  const ChildEnd end = waitForChild(child, std::move(lines_));
  if (fifo_ >= 0) {
    close(fifo_);
    fifo_ = -1;
    // The FIFO that no converter opened leaves the path, unless the
    // converter put something else there.
    struct stat atPath {};
    if (!writerSeen_ && lstat(knpPath_.c_str(), &atPath) == 0 && atPath.st_dev == fifoDevice_ &&
        atPath.st_ino == fifoInode_) {
      unlink(knpPath_.c_str());
    }
  }
  refuseFailedConversion(format_, end);
  return end.lines;
}

}  // namespace kantero
