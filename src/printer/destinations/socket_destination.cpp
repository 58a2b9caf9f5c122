// A network printer that takes the raw byte stream over TCP (AppSocket,
// port 9100 unless another is given).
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

#include "common/file_names.h"
#include "printer/destinations/destinations.h"

namespace kantero {
namespace {

class SocketDestination final : public Destination {
 public:
  explicit SocketDestination(const std::string& hostAndPort) : spec_(hostAndPort) {}
  ~SocketDestination() override {
    if (fd_ >= 0) close(fd_);
  }

  Readiness attempt() override {
    if (!splitHostAndPort()) return Readiness::kUnusable;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int status = getaddrinfo(host_, port_, &hints, &found);
    if (status == EAI_AGAIN) return Readiness::kSwitchedOff;  // name service not answering
    if (status != 0) return Readiness::kUnusable;             // no such host or port
    Readiness result = Readiness::kSwitchedOff;
    for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
      int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
      if (fd < 0) continue;
      if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
        fd_ = fd;
        result = Readiness::kReady;
        break;
      }
      close(fd);
    }
    freeaddrinfo(found);
    return result;
  }

  int initialise() override { return 0; }

  BytesNotTaken write(const uint8_t* bytes, int count) override {
    int done = 0;
    while (done < count) {
      ssize_t n = send(fd_, bytes + done, static_cast<size_t>(count - done), MSG_NOSIGNAL);
      if (n > 0) {
        done += static_cast<int>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        break;  // the printer closed the connection or the network failed
      }
    }
    return {count - done};
  }

  // Tells the printer that the job is over (the sending side is shut),
  // then waits for it to close its side: a page small enough to fit into
  // the network buffers leaves every send successful even when the printer
  // goes away before reading it, and only the close tells. A printer that
  // still holds the connection after kCloseWaitMilliseconds is taken to
  // have the page.
  bool finishPage() override {
    bool ok = shutdown(fd_, SHUT_WR) == 0 && printerClosedInOrder();
    ok = close(fd_) == 0 && ok;
    fd_ = -1;
    return ok;
  }

 private:
  static constexpr int kCloseWaitMilliseconds = 10000;

  // False when the connection was reset: the printer closed it with bytes
  // unread, or bytes came after it had closed. True when it closed in
  // order and took everything, and when it did not close in time.
  bool printerClosedInOrder() {
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    bool closed = false;
    for (;;) {
      timespec now;
      clock_gettime(CLOCK_MONOTONIC, &now);
      long left = kCloseWaitMilliseconds -
                  ((now.tv_sec - start.tv_sec) * 1000L + (now.tv_nsec - start.tv_nsec) / 1000000L);
      if (left <= 0) return true;
      if (closed) {
        // The printer's close has come; every byte of ours must also have
        // been acknowledged, or the rest is refused with a reset.
        int error = 0;
        socklen_t length = sizeof error;
        if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
          return false;
        }
        int unacknowledged = 0;
        if (ioctl(fd_, SIOCOUTQ, &unacknowledged) != 0 || unacknowledged == 0) return true;
        poll(nullptr, 0, 5);
        continue;
      }
      pollfd p{fd_, POLLIN, 0};
      int ready = poll(&p, 1, static_cast<int>(left));
      if (ready <= 0) continue;
      char discard[4096];  // a printer may report its status; it is not read
      ssize_t n = recv(fd_, discard, sizeof discard, 0);
      if (n == 0) closed = true;
      if (n < 0 && errno != EINTR && errno != EAGAIN) return false;
    }
  }

  // Splits "HOST", "HOST:PORT", "[V6ADDRESS]" or "[V6ADDRESS]:PORT" (a
  // trailing "/" allowed, as in socket://printer/) into host_ and port_.
  bool splitHostAndPort() {
    size_t length = spec_.size();
    if (length >= sizeof host_) return false;
    std::memcpy(host_, spec_.c_str(), length + 1);
    if (length > 0 && host_[length - 1] == '/') host_[--length] = '\0';
    char* host = host_;
    char* colon = nullptr;
    if (host_[0] == '[') {
      char* bracket = std::strchr(host_, ']');
      if (bracket == nullptr || (bracket[1] != '\0' && bracket[1] != ':')) return false;
      *bracket = '\0';
      host = host_ + 1;
      if (bracket[1] == ':') colon = bracket + 1;
    } else {
      colon = std::strrchr(host_, ':');
    }
    std::strcpy(port_, "9100");
    if (colon != nullptr) {
      *colon = '\0';
      if (colon[1] == '\0' || std::strlen(colon + 1) >= sizeof port_) return false;
      std::strcpy(port_, colon + 1);
    }
    if (*host == '\0') return false;
    std::memmove(host_, host, std::strlen(host) + 1);
    return true;
  }

  std::string spec_;
  char host_[kPathLimit + 1] = {};
  char port_[32] = {};
  int fd_ = -1;
};

}  // namespace

std::unique_ptr<Destination> makeSocketDestination(const std::string& hostAndPort) {
  return std::make_unique<SocketDestination>(hostAndPort);
}

}  // namespace kantero
