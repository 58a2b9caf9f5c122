// SPDX-License-Identifier: Apache-2.0
// A network printer that takes the raw byte stream over TCP (AppSocket,
// port 9100 unless another is given). One connection carries one job, all
// its pages.
#include <linux/sockios.h>
#include <netdb.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "printer/destinations/destinations.h"

namespace kantero {
namespace {

long millisecondsSince(const timespec& start) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1000L + (now.tv_nsec - start.tv_nsec) / 1000000L;
}

class SocketDestination final : public Destination {
 public:
  explicit SocketDestination(const std::string& hostAndPort) : hostAndPort_(hostAndPort) {}
  ~SocketDestination() override {
    if (fd_ >= 0) close(fd_);
  }

  Readiness attempt() override {
    if (!splitHostAndPort()) return Readiness::kUnusable;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    int status = getaddrinfo(host_.c_str(), port_.c_str(), &hints, &found);
    if (status != 0) {
      problem_ = status == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(status);
      // A name service that does not answer may answer later; a name that
      // does not resolve will not.
      return status == EAI_AGAIN ? Readiness::kSwitchedOff : Readiness::kUnusable;
    }
    Readiness result = Readiness::kSwitchedOff;
    for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
      int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
      if (fd < 0) {
        problem_ = std::strerror(errno);
        continue;
      }
      if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
        fd_ = fd;
        result = Readiness::kReady;
        break;
      }
      problem_ = std::strerror(errno);
      close(fd);
    }
    freeaddrinfo(found);
    return result;
  }

  int initialise() override { return kStatusReady; }

  Written write(const uint8_t* bytes, int count) override {
    int done = 0;
    while (done < count) {
      ssize_t n = send(fd_, bytes + done, static_cast<size_t>(count - done), MSG_NOSIGNAL);
      if (n > 0) {
        done += static_cast<int>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        // The printer closed the connection or the network failed.
        const int error = n < 0 ? errno : EPIPE;
        problem_ = std::strerror(error);
        return {count - done, error};
      }
    }
    return {};
  }

  // The pages of a job go over one connection, one after the other.
  Outcome finishPage() override { return Outcome::done(); }

  // Tells the printer that the job is over (the sending side is shut),
  // then waits for it to close its side: a page small enough to fit into
  // the network buffers leaves every send successful even when the printer
  // goes away before reading it, and only the close tells.
  Outcome finishJob() override {
    Outcome result = Outcome::done();
    if (shutdown(fd_, SHUT_WR) != 0) result = failed(errno);
    if (result.ok) result = printerTookEverything();
    if (close(fd_) != 0 && result.ok) result = failed(errno);
    fd_ = -1;
    return result;
  }

  std::string name() const override { return "socket://" + hostAndPort_; }
  std::string problem() const override { return problem_; }

 private:
  // How long a printer may keep the connection open after the page before
  // what is still unsent is looked at, and how long what is unsent may stay
  // as it is, without draining, before the printer counts as not taking it.
  static constexpr long kCloseWaitMilliseconds = 10000;
  static constexpr long kDrainStallMilliseconds = 10000;

  // Bytes sent but not yet acknowledged by the printer.
  int unsentBytes() const {
    int unsent = 0;
    return ioctl(fd_, SIOCOUTQ, &unsent) == 0 ? unsent : 0;
  }

  // True when the printer closed in order and took everything, or, when it
  // keeps the connection open, once every byte has been acknowledged.
  // False when the connection was reset (the printer closed it with bytes
  // unread, or bytes came after it had closed), or when, after the close
  // wait, the bytes still unsent stop draining.
  Outcome printerTookEverything() {
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    bool closed = false;
    int lastUnsent = unsentBytes();
    long lastDrained = 0;
    for (;;) {
      if (closed) {
        int error = 0;
        socklen_t length = sizeof error;
        if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return failed(errno);
        if (error != 0) return failed(error);
      }
      const int unsent = unsentBytes();
      if (closed && unsent == 0) return Outcome::done();
      const long elapsed = millisecondsSince(start);
      if (unsent < lastUnsent) {
        lastUnsent = unsent;
        lastDrained = elapsed;
      }
      if (elapsed >= kCloseWaitMilliseconds) {
        if (unsent == 0) return Outcome::done();
        if (elapsed - lastDrained >= kDrainStallMilliseconds) {
          problem_ =
              "the printer did not take the last " + std::to_string(unsent) + " bytes of the job";
          return Outcome::failed(0);
        }
      }
      if (closed) {
        poll(nullptr, 0, 5);
        continue;
      }
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 200) <= 0) continue;
      char discard[4096];  // a printer may report its status; it is not read
      ssize_t n = recv(fd_, discard, sizeof discard, 0);
      if (n == 0) closed = true;
      if (n < 0 && errno != EINTR && errno != EAGAIN) return failed(errno);
    }
  }

  Outcome failed(int error) {
    problem_ = std::strerror(error);
    return Outcome::failed(error);
  }

  // Splits "HOST", "HOST:PORT", "[V6ADDRESS]" or "[V6ADDRESS]:PORT" (a
  // trailing "/" allowed, as in socket://printer/) into host_ and port_. A
  // port is 1 to 65535 in decimal digits.
  bool splitHostAndPort() {
    std::string text = hostAndPort_;
    if (!text.empty() && text.back() == '/') text.pop_back();
    std::string port = "9100";
    bool portGiven = false;
    if (!text.empty() && text[0] == '[') {
      const size_t bracket = text.find(']');
      if (bracket == std::string::npos || (bracket + 1 < text.size() && text[bracket + 1] != ':')) {
        problem_ = "an IPv6 address must be written [ADDRESS] or [ADDRESS]:PORT";
        return false;
      }
      if (bracket + 1 < text.size()) {
        port = text.substr(bracket + 2);
        portGiven = true;
      }
      host_ = text.substr(1, bracket - 1);
    } else {
      const size_t colon = text.rfind(':');
      host_ = text.substr(0, colon);
      if (colon != std::string::npos) {
        port = text.substr(colon + 1);
        portGiven = true;
      }
    }
    if (host_.empty()) {
      problem_ = "no printer named after socket://";
      return false;
    }
    if (portGiven && !isPort(port)) {
      problem_ = "the port must be a number from 1 to 65535";
      return false;
    }
    port_ = port;
    return true;
  }

  static bool isPort(const std::string& text) {
    if (text.empty() || text.size() > 5) return false;
    long value = 0;
    for (char c : text) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= 65535;
  }

  std::string hostAndPort_;  // as the user wrote it after socket://
  std::string host_;
  std::string port_;
  std::string problem_;
  int fd_ = -1;
};

}  // namespace

std::unique_ptr<Destination> makeSocketDestination(const std::string& hostAndPort) {
  return std::make_unique<SocketDestination>(hostAndPort);
}

}  // namespace kantero
