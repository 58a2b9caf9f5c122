#include "page_files.h"

#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

std::string PageFiles::publish() {
  std::string failure;
  for (int64_t number = 1; number <= count_ && failure.empty(); ++number) {
    std::string picture = picturePath(number);
    std::string name = finalName(output_, number, count_);
    // A name that is a device, a FIFO or a link is written into, as a file
    // opened for writing would be; any other name is replaced whole.
    struct stat status;
    bool into = lstat(name.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
    if (!into) {
      if (std::rename(picture.c_str(), name.c_str()) == 0) continue;
      // Another file system (the folder is in TMPDIR): copy instead.
      if (errno != EXDEV) {
        failure = cannot(name, "create the file", errno);
        continue;
      }
    }
    failure = copyInto(picture, name, !into);
  }
  discard();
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
