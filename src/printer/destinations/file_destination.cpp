// SPDX-License-Identifier: Apache-2.0
// A printer that is a file: a device such as /dev/usb/lp0, or a regular
// file, which is written whole or not at all.
//
// What the path is decides, not where it lies: a special file (a device, a
// FIFO, a socket) is opened as a device, never created; one that is missing
// or busy is a printer not switched on, and a missing path under /dev/
// counts so too, since a device appears there when it is plugged in (but
// in a folder that anyone may add files to, such as /dev/shm, where it
// is a new regular file). A regular file anywhere is written to a new private
// file beside it, made with mkstemp, which replaces the named file only
// when the job has ended: a run that ends in any other way removes
// the private file and leaves the named file as it was, or absent. A job
// of several pages replaces it once, with all of them. Two runs printing
// to one file each replace it with a whole job of their own. The
// new file gets the mode (and, where allowed, the owner) of the file it
// replaces, or 0666 less the umask; a symbolic link is followed and the file
// it names is replaced. Where the folder allows no new file but the named
// file is writable, the job goes into a file without a name in TMPDIR (or
// /tmp) and is copied into the named file when it has ended, so that a run
// that ends in any other way leaves the named file as it was there too.
//
// A signal that ends the run (the break handler calls abandon()) leaves no
// private file behind at any moment: the private file's name is known to
// abandon() from the instant the file exists until the instant it has
// replaced the named file, both steps made with every signal held back.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "common/descriptor_io.h"
#include "common/unnamed_file.h"
#include "printer/destinations/descriptor_output.h"
#include "printer/destinations/destinations.h"

namespace kantero {
namespace {

// The file a chain of symbolic links ends at (the path itself when it is
// none), also when that file does not exist yet.
std::string followLinks(const std::string& path) {
  constexpr int kMostLinks = 40;
  std::string target = path;
  for (int i = 0; i < kMostLinks; ++i) {
    struct stat info;
    if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    char link[4096];
    ssize_t length = readlink(target.c_str(), link, sizeof link - 1);
    if (length <= 0) break;
    link[length] = '\0';
    if (link[0] == '/') {
      target = link;
    } else {
      size_t slash = target.rfind('/');
      target = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + link;
    }
  }
  return target;
}

std::string folderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// True when the path's folder is one that anyone may add files to (world
// writable, with the sticky bit), as /dev/shm is and device folders are not.
bool inSharedFolder(const std::string& path) {
  struct stat folder;
  return stat(folderOf(path).c_str(), &folder) == 0 && S_ISDIR(folder.st_mode) &&
         (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
}

// Holds back every signal while it lives, so that a handler never sees a
// step half made.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

class FileDestination final : public Destination {
 public:
  explicit FileDestination(const std::string& path) : path_(path) {}
  ~FileDestination() override {
    abandon();
    if (fd_ >= 0) close(fd_);
  }

  Readiness attempt() override {
    problem_.clear();
    target_ = followLinks(path_);
    struct stat info;
    if (stat(target_.c_str(), &info) == 0) {
      if (S_ISDIR(info.st_mode)) return refuse(EISDIR);
      if (!S_ISREG(info.st_mode)) return openDevice();
      if (access(target_.c_str(), W_OK) != 0) return refuse(errno);
      return openPrivateFile(info.st_mode & 07777, &info);
    }
    if (errno != ENOENT) return refuse(errno);
    if (path_.compare(0, 5, "/dev/") == 0 && !inSharedFolder(target_)) return openDevice();
    const mode_t mask = umask(0);
    umask(mask);
    return openPrivateFile(0666 & ~mask, nullptr);
  }

  int initialise() override { return kStatusReady; }

  Written write(const uint8_t* bytes, int count) override {
    const Written written = output_.write(bytes, count);
    if (written.notTaken != 0) noteError(written.error);
    return written;
  }

  Outcome drain() override {
    const Outcome flushed = output_.flush();
    if (!flushed.ok) noteError(flushed.error);
    return flushed;
  }

  // The pages of a job follow one another in the same file; each page is
  // written out as it ends, so that a device prints it.
  Outcome finishPage() override { return drain(); }

  // The file is closed; a private file then replaces the named one, or the
  // job is copied into it.
  Outcome finishJob() override {
    Outcome result = drain();
    if (result.ok && copyIntoTarget_) result = copyIntoTarget();
    output_.stop();
    if (close(fd_) != 0 && result.ok) result = failed(errno);
    fd_ = -1;
    if (privateFileNamed_ == 0) return result;
    if (result.ok) {
      SignalsHeld held;
      if (rename(privatePath_.c_str(), target_.c_str()) == 0) {
        privateFileNamed_ = 0;
        return result;
      }
      result = failed(errno);
    }
    removePrivateFile();
    return result;
  }

  // Only system calls: it may run in a signal handler.
  void abandon() override {
    if (privateFileNamed_ != 0) {
      removePrivateFile();
    } else if (fd_ >= 0 && !copyIntoTarget_) {
      output_.flushBriefly();
    }
  }

  // A device that does not take the job's last bytes holds it no longer.
  void stopWaiting() override { output_.stopWaiting(); }

  // The file it replaces, or the one it writes to.
  bool writesInto(const std::string& path) const override {
    struct stat input, replaced;
    if (stat(path.c_str(), &input) == 0 && stat(target_.c_str(), &replaced) == 0 &&
        input.st_dev == replaced.st_dev && input.st_ino == replaced.st_ino) {
      return true;
    }
    return output_.writesInto(path);
  }

  std::string name() const override { return path_; }
  std::string problem() const override { return problem_; }

 private:
  Readiness refuse(int error) {
    noteError(error);
    return Readiness::kUnusable;
  }

  Outcome failed(int error) {
    noteError(error);
    return Outcome::failed(error);
  }

  void noteError(int error) {
    problem_ = writeProblem(error);
    if (error == EACCES && isDevice_) problem_ += " (printer devices belong to the group lp)";
  }

  // Only system calls.
  void removePrivateFile() {
    privateFileNamed_ = 0;
    unlink(privatePath_.c_str());
  }

  // Opening without blocking makes a FIFO without a reader count as a
  // printer not switched on, instead of hanging in open().
  Readiness openDevice() {
    isDevice_ = true;
    fd_ = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) {
      const int error = errno;
      noteError(error);
      switch (error) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
        case EBUSY:
        case EAGAIN:
        case EINTR: return Readiness::kSwitchedOff;
        default: return Readiness::kUnusable;
      }
    }
    int flags = fcntl(fd_, F_GETFL);
    if (flags >= 0) fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    output_.start(fd_);
    return Readiness::kReady;
  }

  // The private file beside the target, with the mode the page's file is
  // to have; replaced tells whose file it replaces, nullptr for a new one.
  Readiness openPrivateFile(mode_t mode, const struct stat* replaced) {
    std::string pattern = folderOf(target_) + "/." + baseOf(target_) + ".kantero-XXXXXX";
    int error = 0;
    {
      // The file and the name abandon() removes come into being together.
      SignalsHeld held;
      fd_ = mkostemp(pattern.data(), O_CLOEXEC);
      error = errno;
      if (fd_ >= 0) {
        privatePath_ = pattern;
        privateFileNamed_ = 1;
      }
    }
    if (fd_ < 0) {
      if (replaced != nullptr && (error == EACCES || error == EPERM)) return openUnnamedCopy();
      return refuse(error);
    }
    if (replaced != nullptr && fchown(fd_, replaced->st_uid, replaced->st_gid) != 0) {
      // Only the owner or root may give a file away; the page's file is
      // then the user's own, as a file the user writes anew would be.
    }
    fchmod(fd_, mode);
    output_.start(fd_);
    return Readiness::kReady;
  }

  // The job's file when no private file can be made beside the target: one
  // without a name, in TMPDIR, copied in at the end.
  Readiness openUnnamedCopy() {
    const std::string folder = unnamedFileFolder();
    fd_ = openUnnamedFile(folder);
    if (fd_ < 0) {
      const int error = errno;
      problem_ = "its folder allows no new file, and no file to gather the job in can be made in " +
                 folder + ": " + std::strerror(error);
      return Readiness::kUnusable;
    }
    copyIntoTarget_ = true;
    output_.start(fd_);
    return Readiness::kReady;
  }

  // Copies the whole job into the named file, over its old content, with
  // every signal held back. The room for the job is claimed first, so that
  // a full disk, a quota or a file size limit leaves the old content as it
  // was; only a disk failing while the job goes in could leave it part new.
  Outcome copyIntoTarget() {
    const off_t size = lseek(fd_, 0, SEEK_END);
    if (size < 0) return failed(errno);
    SignalsHeld held;
    const int target = open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (target < 0) return failed(errno);
    Outcome result = Outcome::done();
    if (size > 0 && fallocate(target, 0, 0, size) != 0 && errno != EOPNOTSUPP && errno != ENOSYS) {
      result = failed(errno);
    }
    uint8_t piece[1 << 16];
    for (off_t at = 0; result.ok && at < size;) {
      const ssize_t n = pread(fd_, piece, sizeof piece, at);
      if (n <= 0) {
        result = failed(n < 0 ? errno : EIO);
        break;
      }
      const Transfer written = writeFully(target, piece, static_cast<size_t>(n));
      if (written.bytes != static_cast<size_t>(n)) result = failed(written.error);
      at += n;
    }
    if (result.ok && ftruncate(target, size) != 0) result = failed(errno);
    if (close(target) != 0 && result.ok) result = failed(errno);
    return result;
  }

  std::string path_;         // as the user named it
  std::string target_;       // the file it names, links followed
  std::string privatePath_;  // the page's private file beside the target
  // The private file exists under privatePath_ (read by abandon() in a
  // signal handler).
  volatile std::sig_atomic_t privateFileNamed_ = 0;
  bool copyIntoTarget_ = false;  // the job is gathered in a file without a name
  bool isDevice_ = false;
  std::string problem_;
  int fd_ = -1;
  DescriptorOutput output_;
};

}  // namespace

std::unique_ptr<Destination> makeFileDestination(const std::string& path) {
  return std::make_unique<FileDestination>(path);
}

}  // namespace kantero
