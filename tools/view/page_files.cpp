// SPDX-License-Identifier: Apache-2.0
#include "page_files.h"

#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "page_png.h"

namespace kantero::view {
namespace {

// What the signal handler needs to remove the private folder: its path and
// how many picture numbers may have a file in it (the one being written
// included). Set before the handlers are installed.
constexpr size_t kFolderRoom = 4096;
char gFolder[kFolderRoom];
size_t gFolderLength = 0;
volatile sig_atomic_t gPictures = 0;

constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
struct sigaction gPrevious[std::size(kCleanedSignals)];
bool gInstalled = false;

// Removes the pictures and the folder with only async-signal-safe calls, then
// ends the program by the same signal, which is blocked while this runs and
// so arrives, with its default action, once the handler returns.
extern "C" void removeFolderAndEnd(int signal) {
  char path[kFolderRoom + 32];
  std::memcpy(path, gFolder, gFolderLength);
  path[gFolderLength] = '/';
  for (sig_atomic_t number = 1; number <= gPictures; ++number) {
    char digits[24];
    int count = 0;
    for (sig_atomic_t n = number; n > 0; n /= 10) digits[count++] = static_cast<char>('0' + n % 10);
    size_t at = gFolderLength + 1;
    while (count > 0) path[at++] = digits[--count];
    std::memcpy(path + at, ".png", 5);
    unlink(path);
  }
  rmdir(gFolder);
  ::signal(signal, SIG_DFL);
  raise(signal);
}

void installHandlers(const std::string& folder) {
  if (folder.size() >= kFolderRoom) return;  // too long to keep: no clean-up on signals
  std::memcpy(gFolder, folder.c_str(), folder.size() + 1);
  gFolderLength = folder.size();
  gPictures = 0;
  struct sigaction action {};
  action.sa_handler = removeFolderAndEnd;
  sigemptyset(&action.sa_mask);
  // While one of them is handled, the others wait, so that two signals in
  // quick succession cannot end the program halfway through the clean-up.
  for (int s : kCleanedSignals) sigaddset(&action.sa_mask, s);
  for (size_t i = 0; i < std::size(kCleanedSignals); ++i) {
    sigaction(kCleanedSignals[i], nullptr, &gPrevious[i]);
    // A signal the caller chose to ignore (nohup, a background job) stays
    // ignored.
    if (gPrevious[i].sa_handler == SIG_IGN) continue;
    sigaction(kCleanedSignals[i], &action, nullptr);
  }
  gInstalled = true;
}

void removeHandlers() {
  if (!gInstalled) return;
  for (size_t i = 0; i < std::size(kCleanedSignals); ++i) {
    sigaction(kCleanedSignals[i], &gPrevious[i], nullptr);
  }
  gInstalled = false;
}

std::string folderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string cannot(const std::string& name, const char* what, int error) {
  return name + ": cannot " + what + ": " + std::strerror(error);
}

// Copies the picture at from into the file, device or FIFO named to, which
// is opened as a file is written ("wb"). removeOnFailure: a regular file
// begun at to is removed again when the copy fails.
std::string copyInto(const std::string& from, const std::string& to, bool removeOnFailure) {
  std::FILE* in = std::fopen(from.c_str(), "rb");
  if (in == nullptr) return cannot(to, "write the file", errno);
  std::FILE* out = std::fopen(to.c_str(), "wb");
  if (out == nullptr) {
    int error = errno;
    std::fclose(in);
    return cannot(to, "create the file", error);
  }
  struct stat status;
  bool regular = fstat(fileno(out), &status) == 0 && S_ISREG(status.st_mode);
  char buffer[1 << 16];
  int error = 0;
  size_t got;
  while (error == 0 && (got = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
    if (std::fwrite(buffer, 1, got, out) != got) error = errno;
  }
  if (error == 0 && std::ferror(in)) error = EIO;
  std::fclose(in);
  if (std::fflush(out) != 0 && error == 0) error = errno;
  if (std::fclose(out) != 0 && error == 0) error = errno;
  if (error == 0) return "";
  if (removeOnFailure && regular) std::remove(to.c_str());
  return cannot(to, "write the file", error);
}

}  // namespace

PageFiles::PageFiles(std::string output) : output_(std::move(output)) {}

PageFiles::~PageFiles() { discard(); }

std::string PageFiles::finalName(const std::string& output, int64_t number, int64_t count) {
  if (count == 1) return output;
  std::string stem = output;
  if (stem.size() > 4 && strcasecmp(stem.c_str() + stem.size() - 4, ".png") == 0) {
    stem.resize(stem.size() - 4);
  }
  return stem + "-" + std::to_string(number) + ".png";
}

std::string PageFiles::picturePath(int64_t number) const {
  return folder_ + "/" + std::to_string(number) + ".png";
}

std::string PageFiles::makeFolder() {
  struct stat status;
  bool special = stat(output_.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
  int error = 0;
  if (!special) {
    std::string pattern = folderOf(output_) + "/.kantero-view-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) {
      folder_ = pattern;
      return "";
    }
    error = errno;
    // A folder that is not there cannot hold the picture either.
    if (error == ENOENT || error == ENOTDIR) return cannot(output_, "create the file", error);
  }
  const char* temporary = std::getenv("TMPDIR");
  std::string pattern =
      std::string(temporary != nullptr && *temporary != '\0' ? temporary : "/tmp") +
      "/kantero-view-XXXXXX";
  if (mkdtemp(pattern.data()) != nullptr) {
    folder_ = pattern;
    return "";
  }
  return cannot(output_, "create the file", error != 0 ? error : errno);
}

std::string PageFiles::add(const Page& page, int32_t width, int32_t height) {
  if (folder_.empty()) {
    std::string failure = makeFolder();
    if (!failure.empty()) return failure;
    installHandlers(folder_);
  }
  int64_t number = count_ + 1;
  gPictures = static_cast<sig_atomic_t>(number);  // before the file exists
  std::string reason = writePagePng(page, width, height, picturePath(number));
  if (!reason.empty()) return output_ + ": page " + std::to_string(number) + ": " + reason;
  count_ = number;
  return "";
}

// What publish() does with a picture's name.
struct Placing {
  std::string name;
  std::string picture;
  bool into = false;     // a device, FIFO or link: written into, not replaced
  bool existed = false;  // a regular file was there, kept as backup until the end
  std::string backup;
};

std::string PageFiles::publish() {
  // First what can be known without touching anything: a name that is a
  // folder or cannot be looked at refuses the whole result.
  std::vector<Placing> placings;
  struct stat folderStatus;
  const bool haveFolder = stat(folder_.c_str(), &folderStatus) == 0;
  for (int64_t number = 1; number <= count_; ++number) {
    Placing p;
    p.picture = picturePath(number);
    p.name = finalName(output_, number, count_);
    struct stat status;
    if (lstat(p.name.c_str(), &status) == 0) {
      if (S_ISDIR(status.st_mode)) {
        discard();
        return cannot(p.name, "create the file", EISDIR);
      }
      p.into = !S_ISREG(status.st_mode);
      p.existed = S_ISREG(status.st_mode);
    } else if (errno != ENOENT) {
      const int error = errno;
      discard();
      return cannot(p.name, "create the file", error);
    }
    // A name on another file system than the private folder (which is in
    // TMPDIR then) cannot be renamed onto: it is written into as well.
    struct stat nameFolder;
    if (!p.into && haveFolder && stat(folderOf(p.name).c_str(), &nameFolder) == 0 &&
        nameFolder.st_dev != folderStatus.st_dev) {
      p.into = true;
    }
    placings.push_back(std::move(p));
  }
  // Then the names that are written into, which cannot be taken back: a
  // failure there leaves every file that would be replaced as it was.
  for (const Placing& p : placings) {
    if (!p.into) continue;
    std::string failure = copyInto(p.picture, p.name, !p.existed);
    if (!failure.empty()) {
      discard();
      return failure;
    }
  }
  // Then the files replaced, by renames that signals do not interrupt; the
  // old files are kept as backups (hard links in the private folder) until
  // every rename is done, so that a failure puts them all back.
  sigset_t blocked, previous;
  sigemptyset(&blocked);
  for (int s : kCleanedSignals) sigaddset(&blocked, s);
  sigprocmask(SIG_BLOCK, &blocked, &previous);
  std::string failure;
  size_t done = 0;
  for (; done < placings.size() && failure.empty(); ++done) {
    Placing& p = placings[done];
    if (p.into) continue;
    if (p.existed) {
      p.backup = folder_ + "/old-" + std::to_string(done + 1) + ".png";
      if (link(p.name.c_str(), p.backup.c_str()) != 0) {
        failure = copyInto(p.name, p.backup, true);
        if (!failure.empty()) {
          failure = cannot(p.name, "keep the old file while replacing it", errno);
          p.backup.clear();
          break;
        }
      }
    }
    if (std::rename(p.picture.c_str(), p.name.c_str()) != 0) {
      failure = cannot(p.name, "create the file", errno);
      break;
    }
  }
  for (size_t i = 0; i < placings.size(); ++i) {
    Placing& p = placings[i];
    if (p.into) continue;
    if (!failure.empty() && i < done) {
      // Taken back: the old file where there was one, else nothing.
      if (!p.backup.empty()) {
        std::rename(p.backup.c_str(), p.name.c_str());
      } else if (!p.existed) {
        unlink(p.name.c_str());
      }
    }
    if (!p.backup.empty()) unlink(p.backup.c_str());
  }
  discard();
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return failure;
}

void PageFiles::discard() {
  if (folder_.empty()) return;
  int64_t begun = std::max<int64_t>(count_, gPictures);
  for (int64_t number = 1; number <= begun; ++number) unlink(picturePath(number).c_str());
  rmdir(folder_.c_str());
  removeHandlers();
  folder_.clear();
  count_ = 0;
}

}  // namespace kantero::view
