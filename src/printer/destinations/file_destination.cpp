// A printer that is a regular file or a device such as /dev/usb/lp0. The
// blocks go out as descriptor_output.h says: gathered for a regular file,
// at once for anything else.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "printer/destinations/descriptor_output.h"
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
    output_.start(fd_);
    return Readiness::kReady;
  }

  int initialise() override { return 0; }

  BytesNotTaken write(const uint8_t* bytes, int count) override {
    return {output_.write(bytes, count)};
  }

  void settle() override { output_.flush(); }

  bool drain() override { return output_.flush(); }

  bool finishPage() override {
    bool ok = output_.flush();
    output_.stop();
    ok = close(fd_) == 0 && ok;
    fd_ = -1;
    return ok;
  }

 private:
  std::string path_;
  bool isDevice_ = false;
  int fd_ = -1;
  DescriptorOutput output_;
};

}  // namespace

std::unique_ptr<Destination> makeFileDestination(const std::string& path, bool isDevice) {
  return std::make_unique<FileDestination>(path, isDevice);
}

}  // namespace kantero
