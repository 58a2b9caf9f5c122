// SPDX-License-Identifier: Apache-2.0
// A printer that does not read holds a job that is ended early no longer
// than a moment: once stopWaiting() is called from a signal handler, a
// write that waits gives up within half a second (ETIMEDOUT, said in
// English), and abandon() writes out only what the printer takes in that
// time; either way the descriptor gets its blocking back before the
// destination lets it go. The printer is a FIFO that the test holds open
// and never reads: as a device, and as standard output.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "printer/destination.h"
#include "printer/destinations/destinations.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace kantero::testing {
namespace {

Destination* volatile stopped = nullptr;

void onAlarm(int) {
  if (Destination* destination = stopped) destination->stopWaiting();
}

// Sends SIGALRM (with the handler above, without SA_RESTART) after the
// given milliseconds, and takes both back when it goes.
class AlarmIn {
 public:
  explicit AlarmIn(int milliseconds) {
    struct sigaction action {};
    action.sa_handler = onAlarm;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, &before_);
    itimerval timer{};
    timer.it_value.tv_sec = milliseconds / 1000;
    timer.it_value.tv_usec = (milliseconds % 1000) * 1000;
    setitimer(ITIMER_REAL, &timer, nullptr);
  }
  ~AlarmIn() {
    itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &before_, nullptr);
  }

 private:
  struct sigaction before_ {};
};

// Standard output is the FIFO while it lives.
class StandardOutputOnto {
 public:
  explicit StandardOutputOnto(int fd) : saved_(dup(STDOUT_FILENO)) { dup2(fd, STDOUT_FILENO); }
  ~StandardOutputOnto() {
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

struct Printer {
  const char* name;
  bool onStandardOutput;
};

bool blocking(int fd) { return (fcntl(fd, F_GETFL) & O_NONBLOCK) == 0; }

TEST(StopWaiting, AWriteThePrinterDoesNotTakeGivesUpWithinAMoment) {
  for (const Printer& printer : {Printer{"a device", false}, Printer{"standard output", true}}) {
    SCOPED_TRACE(printer.name);
    TempFolder folder;
    const std::string fifo = folder.file("printer");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const int writer = open(fifo.c_str(), O_WRONLY);
    std::unique_ptr<StandardOutputOnto> onto;
    std::unique_ptr<Destination> destination;
    if (printer.onStandardOutput) {
      onto = std::make_unique<StandardOutputOnto>(writer);
      destination = makeStandardOutputDestination();
    } else {
      destination = makeFileDestination(fifo);
    }
    ASSERT_EQ(destination->attempt(), Readiness::kReady) << destination->problem();
    // Far more than the FIFO holds: the write waits until the alarm.
    const std::vector<uint8_t> block(1 << 20, 0x55);
    stopped = destination.get();
    Written written;
    const double start = monotonicSeconds();
    {
      AlarmIn alarm(200);
      written = destination->write(block.data(), static_cast<int>(block.size()));
      if (written.notTaken == 0) written.error = destination->drain().error;
    }
    const double took = monotonicSeconds() - start;
    EXPECT_NE(written.error, 0);
    EXPECT_EQ(written.error, ETIMEDOUT);
    EXPECT_LT(took, 5.0);
    EXPECT_GE(took, 0.2);
    EXPECT_EQ(destination->problem(), "it took nothing more once the job was ended");
    destination->abandon();
    destination.reset();
    stopped = nullptr;
    EXPECT_TRUE(blocking(printer.onStandardOutput ? STDOUT_FILENO : writer))
        << "the printer was left non-blocking";
    onto.reset();
    close(writer);
    close(reader);
  }
}

// abandon() from a break handler while the printer takes nothing: it
// writes what fits and comes back, and the descriptor is blocking again.
TEST(StopWaiting, AbandonWritesOnlyWhatThePrinterTakesAtOnce) {
  TempFolder folder;
  const std::string fifo = folder.file("printer");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  const int writer = open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  // The FIFO full already, as when a break comes while the page waits.
  fcntl(writer, F_SETFL, O_NONBLOCK);
  const std::vector<uint8_t> filler(1 << 16, 1);
  while (write(writer, filler.data(), filler.size()) > 0) {
  }
  fcntl(writer, F_SETFL, 0);
  {
    StandardOutputOnto onto(writer);
    std::unique_ptr<Destination> destination = makeStandardOutputDestination();
    ASSERT_EQ(destination->attempt(), Readiness::kReady);
    // Gathered, not written yet.
    const std::vector<uint8_t> block(1000, 7);
    ASSERT_EQ(destination->write(block.data(), static_cast<int>(block.size())).notTaken, 0);
    const double start = monotonicSeconds();
    destination->abandon();
    EXPECT_LT(monotonicSeconds() - start, 5.0);
    EXPECT_TRUE(blocking(STDOUT_FILENO));
  }
  close(writer);
  close(reader);
}

}  // namespace
}  // namespace kantero::testing
