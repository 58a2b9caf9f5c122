// SPDX-License-Identifier: Apache-2.0
#include "printer/destinations/descriptor_output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "common/descriptor_io.h"

namespace kantero {
namespace {

// Milliseconds of the monotonic clock. Safe in a signal handler.
int64_t nowMilliseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

std::string writeProblem(int error) {
  if (error == ETIMEDOUT) return "it took nothing more once the job was ended";
  return std::strerror(error != 0 ? error : EIO);
}

void DescriptorOutput::start(int fd, bool gatherAlways) {
  fd_ = fd;
  struct stat info;
  gathering_ = gatherAlways || (fstat(fd, &info) == 0 && S_ISREG(info.st_mode));
  gathered_ = 0;
  if (waitEndsAt_ != 0) makeNonBlocking();
}

bool DescriptorOutput::writesInto(const std::string& path) const {
  struct stat input, own;
  return fd_ >= 0 && stat(path.c_str(), &input) == 0 && fstat(fd_, &own) == 0 &&
         input.st_dev == own.st_dev && input.st_ino == own.st_ino;
}

void DescriptorOutput::stop() {
  giveBackFlags();
  fd_ = -1;
  gathered_ = 0;
}

Written DescriptorOutput::write(const uint8_t* bytes, int count) {
  if (!gathering_) return writeNow(bytes, count);
  if (gathered_ + count > kGatherBytes) {
    const Outcome flushed = flush();
    if (!flushed.ok) return {count, flushed.error};
  }
  if (count > kGatherBytes) return writeNow(bytes, count);
  std::memcpy(gather_ + gathered_, bytes, static_cast<size_t>(count));
  // The block is complete before it counts, for flush() in a signal
  // handler.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  gathered_ = gathered_ + count;
  return {};
}

Outcome DescriptorOutput::flush() {
  if (fd_ < 0) return Outcome::done();
  int pending = gathered_;
  gathered_ = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  const Written written = writeNow(gather_, pending);
  return written.notTaken == 0 ? Outcome::done() : Outcome::failed(written.error);
}

void DescriptorOutput::stopWaiting() {
  if (waitEndsAt_ != 0) return;
  waitEndsAt_ = nowMilliseconds() + kStopWaitMilliseconds;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  makeNonBlocking();
}

void DescriptorOutput::flushBriefly() {
  stopWaiting();
  flush();
  giveBackFlags();
}

// A write that waits in the kernel when the descriptor becomes
// non-blocking gives up waiting there (interrupted by the signal whose
// handler made it so, or at its next wait), and one that starts later
// does not wait at all: writeNow() does the waiting, until the wait ends.
void DescriptorOutput::makeNonBlocking() {
  if (fd_ < 0 || madeNonBlocking_ != 0) return;
  const int flags = fcntl(fd_, F_GETFL);
  if (flags < 0 || (flags & O_NONBLOCK) != 0) return;
  if (fcntl(fd_, F_SETFL, flags | O_NONBLOCK) == 0) madeNonBlocking_ = 1;
}

// The descriptor may be shared with other programs (a terminal, a pipe
// the shell made): it gets its blocking back before kantero lets go of it.
void DescriptorOutput::giveBackFlags() {
  if (madeNonBlocking_ == 0) return;
  madeNonBlocking_ = 0;
  const int flags = fcntl(fd_, F_GETFL);
  if (flags >= 0) fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
}

// Only system calls: flush() may run in a signal handler. A descriptor
// that was non-blocking from the start and is full fails at once (EAGAIN);
// once the wait is limited, it is waited for until the wait ends.
Written DescriptorOutput::writeNow(const uint8_t* bytes, int count) {
  size_t done = 0;
  for (;;) {
    const Transfer written = writeFully(fd_, bytes + done, static_cast<size_t>(count) - done);
    done += written.bytes;
    if (done == static_cast<size_t>(count)) return {};
    const int64_t endsAt = waitEndsAt_;
    if (written.error != EAGAIN || endsAt == 0) {
      return {count - static_cast<int>(done), written.error};
    }
    const int64_t left = endsAt - nowMilliseconds();
    if (left <= 0) return {count - static_cast<int>(done), ETIMEDOUT};
    pollfd room{fd_, POLLOUT, 0};
    poll(&room, 1, static_cast<int>(left));
  }
}

}  // namespace kantero
