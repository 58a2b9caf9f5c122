/*
 * Sends blocks to a descriptor at once or through a 64 KiB buffer, as start() chose. write() fills
 * the buffer and flush() empties it through writeNow(), which repeats partial writes. Closing the
 * descriptor is left to the caller.
 */
#include "printer/destinations/descriptor_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace kantero {

void DescriptorOutput::start(int fd, bool gatherAlways) {
  fd_ = fd;
  struct stat info;
  gathering_ = gatherAlways || (fstat(fd, &info) == 0 && S_ISREG(info.st_mode));
  gathered_ = 0;
}

bool DescriptorOutput::writesInto(const std::string& path) const {
  struct stat input, own;
  return fd_ >= 0 && stat(path.c_str(), &input) == 0 && fstat(fd_, &own) == 0 &&
         input.st_dev == own.st_dev && input.st_ino == own.st_ino;
}

void DescriptorOutput::stop() {
  fd_ = -1;
  gathered_ = 0;
}

int DescriptorOutput::write(const uint8_t* bytes, int count) {
  if (!gathering_) return writeNow(bytes, count);
  // With 65000 bytes gathered, a block of 600 would pass 65536, so the 65000 go out first.
  if (gathered_ + count > kGatherBytes && !flush()) return count;
  // The flush above has emptied the buffer, so this block cannot overtake earlier bytes.
  if (count > kGatherBytes) return writeNow(bytes, count);
  std::memcpy(gather_ + gathered_, bytes, static_cast<size_t>(count));
  // The block is complete before it counts, for flush() in a signal
  // handler.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  gathered_ = gathered_ + count;
  return 0;
}

bool DescriptorOutput::flush() {
  if (fd_ < 0) return true;
  int pending = gathered_;
  // Zeroed before writing, so a signal handler that flushes in mid-write does not send the same
  // bytes again.
  gathered_ = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  return writeNow(gather_, pending) == 0;
}

int DescriptorOutput::writeNow(const uint8_t* bytes, int count) {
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

}  // namespace kantero
