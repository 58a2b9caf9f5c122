// A printer that is a regular file or a device such as /dev/usb/lp0.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "printer/destination.h"

namespace kantero {
namespace {

class FileDestination final : public Destination {
 public:
  void target(const char* path, bool isDevice) {
    path_ = path;
    isDevice_ = isDevice;
  }

  // A device is opened, never created; one that is missing, not answering
  // or busy is a printer not switched on. A file is created or truncated.
  // Opening without blocking also makes a FIFO without a reader count as a
  // printer not switched on, instead of hanging in open().
  Readiness attempt() override {
    int flags = O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    if (!isDevice_) flags |= O_CREAT | O_TRUNC;
    fd_ = open(path_, flags, 0666);
    if (fd_ < 0) {
      switch (errno) {
        case ENOENT:
          return isDevice_ ? Readiness::kSwitchedOff : Readiness::kUnusable;
        case ENODEV:
        case ENXIO:
        case EBUSY:
        case EAGAIN:
        case EINTR:
          return Readiness::kSwitchedOff;
        default:
          return Readiness::kUnusable;
      }
    }
    int current = fcntl(fd_, F_GETFL);
    if (current >= 0) fcntl(fd_, F_SETFL, current & ~O_NONBLOCK);
    return Readiness::kReady;
  }

  int initialise() override { return 0; }

  int write(const uint8_t* bytes, int count) override {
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

  bool finishPage() override {
    int result = close(fd_);
    fd_ = -1;
    return result == 0;
  }

 private:
  const char* path_ = nullptr;
  bool isDevice_ = false;
  int fd_ = -1;
};

FileDestination theFile;

}  // namespace

Destination& fileDestination(const char* path, bool isDevice) {
  theFile.target(path, isDevice);
  return theFile;
}

}  // namespace kantero
