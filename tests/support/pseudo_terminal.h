// SPDX-License-Identifier: Apache-2.0
// A pseudo-terminal that stands in for a picture file whose reading fails
// in the middle: the program under test reads the terminal's far end (its
// path under /dev/pts, or a link to it named like a picture), the test
// writes the file's first bytes into the near end and then closes it. A
// read that is waiting when the near end closes fails with EIO, as a read
// from a failing disk does; a read that comes later only sees the end of
// the file. So the test closes once the reader is seen waiting
// (waitUntilBlockedOn in support/process.h).
//
// The far end is raw: every byte passes as it is, none is a line end, a
// signal or an echo.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace kantero::testing {

class PseudoTerminal {
 public:
  PseudoTerminal() {
    near_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (near_ < 0 || grantpt(near_) != 0 || unlockpt(near_) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
    char name[128];
    if (ptsname_r(near_, name, sizeof name) != 0) throw std::runtime_error("no pseudo-terminal");
    farPath_ = name;
    // The far end stays open here until the near end closes, so that its
    // raw settings hold whenever the reader opens it.
    far_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios settings{};
    if (far_ < 0 || tcgetattr(far_, &settings) != 0) throw std::runtime_error("no pseudo-terminal");
    cfmakeraw(&settings);
    if (tcsetattr(far_, TCSANOW, &settings) != 0) throw std::runtime_error("no raw terminal");
  }
  ~PseudoTerminal() { hangUp(); }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // Where the reader opens it.
  const std::string& path() const { return farPath_; }

  // Gives the reader, before it starts, these bytes (at most a few
  // kilobytes: the terminal holds no more until they are read), and
  // returns once they can be read at the far end. The kernel moves what
  // the near end writes to the far end's queue on a worker of its own; a
  // reader that came first would wait for them, and be taken for one
  // waiting for the bytes after them.
  bool write(const std::string& bytes) {
    if (::write(near_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      return false;
    }
    for (int tries = 0; tries < 10000; ++tries) {
      int queued = 0;
      if (ioctl(far_, FIONREAD, &queued) != 0) return false;
      if (static_cast<size_t>(queued) >= bytes.size()) return true;
      usleep(1000);
    }
    return false;
  }

  // Closes both ends here, the near end first: a read waiting at the far
  // end fails. (Closing the far end first would wake the reader once for
  // nothing.)
  void hangUp() {
    if (near_ >= 0) close(near_);
    if (far_ >= 0) close(far_);
    far_ = near_ = -1;
  }

 private:
  int near_ = -1;
  int far_ = -1;
  std::string farPath_;
};

}  // namespace kantero::testing
