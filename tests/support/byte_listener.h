// SPDX-License-Identifier: Apache-2.0
// A network printer played by the test: a TCP listener on a loopback
// address that saves what each connection sends until the peer closes, or
// that hangs up after the first bytes to play a printer that goes away in
// the middle of a page.
//
// The listener runs in a thread of its own from construction to
// destruction; the destructor stops it and closes every socket.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kantero::testing {

// A TCP socket on 127.0.0.1 that the test holds but serves no connection
// on: bound only (every connection is refused), or listening, so that the
// kernel accepts connections into a queue that nobody reads. Closed when it
// goes.
class LoopbackSocket {
 public:
  // port 0 takes any free port. ok() tells whether the port could be had.
  LoopbackSocket(int port, bool listening) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    int yes = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t length = sizeof address;
    ok_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
          (!listening || listen(fd_, 8) == 0) &&
          getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    port_ = ntohs(address.sin_port);
  }
  ~LoopbackSocket() {
    if (fd_ >= 0) close(fd_);
  }
  LoopbackSocket(const LoopbackSocket&) = delete;
  LoopbackSocket& operator=(const LoopbackSocket&) = delete;

  bool ok() const { return ok_; }
  int port() const { return port_; }
  // True when a connection waits in the queue of a listening socket.
  bool connectionWaits() const {
    int connection = accept(fd_, nullptr, nullptr);
    if (connection < 0) return false;
    close(connection);
    return true;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  bool ok_ = false;
};

class ByteListener {
 public:
  // family AF_INET (127.0.0.1) or AF_INET6 (::1). hangUpAfter > 0: close
  // each connection once that many bytes have been read, with the rest
  // unread, so that the connection is reset. hangUpOnceQueued > 0: before
  // closing, wait until that many more bytes have come and lie unread (the
  // sender has written its whole page); otherwise the window is kept small,
  // so that the sender is still in the middle of the page. port 0: any free
  // port. Throws when the address cannot be bound (no IPv6 here, the port
  // taken, for example).
  explicit ByteListener(int family = AF_INET, size_t hangUpAfter = 0, size_t hangUpOnceQueued = 0,
                        uint16_t port = 0)
      : hangUpAfter_(hangUpAfter), hangUpOnceQueued_(hangUpOnceQueued) {
    fd_ = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) throw std::runtime_error("socket failed");
    if (hangUpAfter_ > 0 && hangUpOnceQueued_ == 0) {
      int size = 4096;
      setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    sockaddr_storage address{};
    socklen_t length;
    if (family == AF_INET6) {
      auto* a = reinterpret_cast<sockaddr_in6*>(&address);
      a->sin6_family = AF_INET6;
      a->sin6_addr = in6addr_loopback;
      a->sin6_port = htons(port);
      length = sizeof *a;
    } else {
      auto* a = reinterpret_cast<sockaddr_in*>(&address);
      a->sin_family = AF_INET;
      a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a->sin_port = htons(port);
      length = sizeof *a;
    }
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd_, 8) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      close(fd_);
      throw std::runtime_error("cannot listen on the loopback address");
    }
    port_ = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                                     : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    thread_ = std::thread([this] { serve(); });
  }

  ~ByteListener() {
    stop_ = true;
    thread_.join();
    close(fd_);
  }

  ByteListener(const ByteListener&) = delete;
  ByteListener& operator=(const ByteListener&) = delete;

  int port() const { return port_; }

  // Waits until count connections have ended (peer closed, or hung up by
  // the listener); false when the limit passed first.
  bool waitForConnections(size_t count, double seconds = 20) {
    std::unique_lock<std::mutex> lock(mutex_);
    return ended_.wait_for(lock, std::chrono::duration<double>(seconds),
                           [&] { return received_.size() >= count; });
  }

  // What each ended connection sent, in the order they ended.
  std::vector<std::string> received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }

 private:
  // Polls briefly so that the destructor's stop is noticed.
  bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    while (!stop_) {
      if (poll(&p, 1, 50) > 0) return true;
    }
    return false;
  }

  void waitUntilQueued(int connection) {
    for (int waited = 0; hangUpOnceQueued_ > 0 && waited < 2000 && !stop_; ++waited) {
      int queued = 0;
      if (ioctl(connection, FIONREAD, &queued) != 0 ||
          static_cast<size_t>(queued) >= hangUpOnceQueued_) {
        return;
      }
      poll(nullptr, 0, 10);
    }
  }

  void serve() {
    while (readable(fd_)) {
      int connection = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      std::string data;
      char buffer[65536];
      while (readable(connection)) {
        size_t want = sizeof buffer;
        if (hangUpAfter_ > 0) want = std::min(want, hangUpAfter_ - data.size());
        ssize_t n = recv(connection, buffer, want, 0);
        if (n <= 0) break;
        data.append(buffer, static_cast<size_t>(n));
        if (hangUpAfter_ > 0 && data.size() >= hangUpAfter_) {
          waitUntilQueued(connection);
          break;
        }
      }
      // Unread bytes make this close reset the connection, as a printer
      // that is switched off would.
      close(connection);
      std::lock_guard<std::mutex> lock(mutex_);
      received_.push_back(std::move(data));
      ended_.notify_all();
    }
  }

  size_t hangUpAfter_;
  size_t hangUpOnceQueued_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable ended_;
  std::vector<std::string> received_;
  std::thread thread_;
};

}  // namespace kantero::testing
