// A printer that is a regular file or a device such as /dev/usb/lp0.
//
// A device, a FIFO or any other special file gets every block at once, in
// its own write. A regular file is no printer that could stop halfway: its
// blocks are gathered in memory and written in large pieces, which spares
// a page thousands of system calls; a write that fails (a full disk) still
// ends the run as a block not taken, when the piece is written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "printer/destinations/destinations.h"

namespace kantero {
namespace {

class FileDestination final : public Destination {
 public:
  FileDestination(const std::string& path, bool isDevice) : path_(path), isDevice_(isDevice) {}
  ~FileDestination() override {
    if (fd_ >= 0) close(fd_);
  }

  // A device is opened, never created; one that is missing, not answering
  // or busy is a printer not switched on. A file is created or truncated.
  // Opening without blocking also makes a FIFO without a reader count as a
  // printer not switched on, instead of hanging in open().
  Readiness attempt() override {
    int flags = O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    if (!isDevice_) flags |= O_CREAT | O_TRUNC;
    fd_ = open(path_.c_str(), flags, 0666);
    if (fd_ < 0) {
      switch (errno) {
        case ENOENT: return isDevice_ ? Readiness::kSwitchedOff : Readiness::kUnusable;
        case ENODEV:
        case ENXIO:
        case EBUSY:
        case EAGAIN:
        case EINTR: return Readiness::kSwitchedOff;
        default: return Readiness::kUnusable;
      }
    }
    int current = fcntl(fd_, F_GETFL);
    if (current >= 0) fcntl(fd_, F_SETFL, current & ~O_NONBLOCK);
    struct stat info;
    gathering_ = fstat(fd_, &info) == 0 && S_ISREG(info.st_mode);
    gathered_ = 0;
    return Readiness::kReady;
  }

  int initialise() override { return 0; }

  BytesNotTaken write(const uint8_t* bytes, int count) override {
    if (!gathering_) return {writeNow(bytes, count)};
    if (gathered_ + count > kGatherBytes && !flush()) return {count};
    if (count > kGatherBytes) return {writeNow(bytes, count)};
    std::memcpy(gather_ + gathered_, bytes, static_cast<size_t>(count));
    // The block is complete before it counts, for settle() in a signal
    // handler.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    gathered_ = gathered_ + count;
    return {};
  }

  void settle() override {
    if (gathering_ && fd_ >= 0) flush();
  }

  bool drain() override { return !gathering_ || flush(); }

  bool finishPage() override {
    bool ok = flush();
    ok = close(fd_) == 0 && ok;
    fd_ = -1;
    return ok;
  }

 private:
  static constexpr int kGatherBytes = 1 << 16;

  bool flush() {
    int pending = gathered_;
    gathered_ = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    return writeNow(gather_, pending) == 0;
  }

  // Writes the whole block, retrying partial writes; returns the bytes not
  // written.
  int writeNow(const uint8_t* bytes, int count) {
    int done = 0;
    while (done < count) {
      ssize_t n = ::write(fd_, bytes + done, static_cast<size_t>(count - done));
      if (n > 0) {
        done += static_cast<int>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        break;  // full disk, closed pipe, device gone
      }
    }
    return count - done;
  }

  std::string path_;
  bool isDevice_ = false;
  int fd_ = -1;
  bool gathering_ = false;
  volatile int gathered_ = 0;
  uint8_t gather_[kGatherBytes];
};

}  // namespace

std::unique_ptr<Destination> makeFileDestination(const std::string& path, bool isDevice) {
  return std::make_unique<FileDestination>(path, isDevice);
}

}  // namespace kantero
