// SPDX-License-Identifier: Apache-2.0
// The lifecycle of a job of two pages (printer/destination.h) through every
// destination KANTERO_PRINTER can name: a regular file, a FIFO (as a
// device), a network printer, a CUPS queue and standard output. Each gets
// the two pages as one job, byte for byte the stream of the document
// (support/printer_commands.h): one reset, each page's rows, each page's
// eject. A regular file appears only once the job is finished, whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "printer/channel.h"
#include "printer/models/models.h"
#include "support/byte_listener.h"
#include "support/bytes.h"
#include "support/printer_commands.h"
#include "support/private_spooler.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace kantero::testing {
namespace {

const Bytes kFirstRow = {0xF0, 0x0F, 0xFF, 0x81};  // 29 dots
const Bytes kSecondRow = {0x00, 0x00, 0x3C};       // 24 dots

// The two pages as the document writes them.
std::string expectedJob() {
  return kReset + verticalOffset(3) + rasterLine(7, kFirstRow) + plainRow(kFirstRow) + kEject +
         rasterLine(0, kSecondRow) + kEject;
}

// Prints the two pages through the destination; afterFirstPage runs once
// the first page is finished, before the second starts.
void printTwoPages(Destination& destination, const std::function<void()>& afterFirstPage) {
  PrinterEvents events;
  PrinterChannel channel(destination, events, 1);
  const PageEncoder& encoder = kanteroModel().encoder;
  RowBuffer buffer;
  channel.prepare();
  encoder.startJob(channel);
  encoder.verticalOffset(channel, 3);
  encoder.row(channel, kFirstRow.data(), 29, 7, buffer);
  encoder.plainRow(channel, kFirstRow.data(), 29, buffer);
  encoder.eject(channel);
  afterFirstPage();
  encoder.row(channel, kSecondRow.data(), 24, 0, buffer);
  encoder.eject(channel);
  channel.finishJob();
}

// One kind of destination: what names it, and what reached it.
class Receiver {
 public:
  virtual ~Receiver() = default;
  virtual std::string printerVariable() = 0;
  // What reached the printer once the job was finished.
  virtual std::string received() = 0;
  // Checked between the pages.
  virtual void checkBetweenPages() {}
};

class FileReceiver final : public Receiver {
 public:
  std::string printerVariable() override { return folder_.file("printer.out"); }
  // Nothing shows before the job has ended.
  void checkBetweenPages() override { EXPECT_FALSE(folder_.exists("printer.out")); }
  std::string received() override { return folder_.read("printer.out"); }

 private:
  TempFolder folder_;
};

class FifoReceiver final : public Receiver {
 public:
  FifoReceiver() {
    EXPECT_EQ(mkfifo(folder_.file("printer").c_str(), 0600), 0);
    reader_ = std::thread([this] {
      const int fd = open(folder_.file("printer").c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) return;
      char buffer[4096];
      ssize_t n;
      while ((n = read(fd, buffer, sizeof buffer)) > 0) bytes_.append(buffer, size_t(n));
      close(fd);
    });
  }
  ~FifoReceiver() override {
    if (reader_.joinable()) {
      // A reader still waiting for a writer is let go by one that opens and
      // closes at once.
      const int fd = open(folder_.file("printer").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) close(fd);
      reader_.join();
    }
  }
  std::string printerVariable() override { return folder_.file("printer"); }
  std::string received() override {
    reader_.join();
    return bytes_;
  }

 private:
  TempFolder folder_;
  std::string bytes_;
  std::thread reader_;
};

class SocketReceiver final : public Receiver {
 public:
  std::string printerVariable() override {
    return "socket://127.0.0.1:" + std::to_string(listener_.port());
  }
  std::string received() override {
    EXPECT_TRUE(listener_.waitForConnections(1));
    // One connection carries the whole job.
    EXPECT_EQ(listener_.received().size(), 1u);
    return listener_.received().empty() ? "" : listener_.received()[0];
  }

 private:
  ByteListener listener_;
};

// Standard output of this process, sent into a file for the job.
class StandardOutputReceiver final : public Receiver {
 public:
  StandardOutputReceiver() {
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    const int file = open(folder_.file("stdout").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    dup2(file, STDOUT_FILENO);
    close(file);
  }
  ~StandardOutputReceiver() override { restore(); }
  std::string printerVariable() override { return "-"; }
  std::string received() override {
    restore();
    return folder_.read("stdout");
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    saved_ = -1;
  }
  TempFolder folder_;
  int saved_ = -1;
};

// A raw queue of a private spooler, whose device is a network printer
// played by the test: the job reaches it as one document.
class CupsReceiver final : public Receiver {
 public:
  CupsReceiver() {
    spooler_ = std::make_unique<PrivateSpooler>();
    EXPECT_EQ(spooler_->problem(), "");
    spooler_->addRawQueue("two_pages", "socket://127.0.0.1:" + std::to_string(printer_.port()));
    // libcups in this process asks this spooler.
    for (const auto& [name, value] : spooler_->clientOptions().environment) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  std::string printerVariable() override { return "cups:two_pages"; }
  std::string received() override {
    EXPECT_TRUE(printer_.waitForConnections(1)) << spooler_->log();
    EXPECT_EQ(printer_.received().size(), 1u) << spooler_->jobs("two_pages");
    return printer_.received().empty() ? "" : printer_.received()[0];
  }

 private:
  ByteListener printer_;
  std::unique_ptr<PrivateSpooler> spooler_;
};

struct DestinationCase {
  const char* name;
  std::function<std::unique_ptr<Receiver>()> make;
  bool needsSpooler = false;
};

class JobOfTwoPages : public ::testing::TestWithParam<DestinationCase> {};

TEST_P(JobOfTwoPages, ReachesThePrinterAsOneJobOfBothPages) {
  const DestinationCase& c = GetParam();
  if (c.needsSpooler) {
    if (geteuid() != 0) GTEST_SKIP() << "a private cupsd needs root";
    if (findTool("cupsd").empty() || findTool("lpadmin").empty()) {
      GTEST_SKIP() << "cupsd or lpadmin is not installed (Debian: cups, cups-client)";
    }
  }
  std::unique_ptr<Receiver> receiver = c.make();
  std::unique_ptr<Destination> destination = destinationFor(receiver->printerVariable().c_str());
  printTwoPages(*destination, [&] { receiver->checkBetweenPages(); });
  destination.reset();
  const std::string received = receiver->received();
  EXPECT_EQ(received.size(), expectedJob().size());
  EXPECT_TRUE(received == expectedJob());
}

INSTANTIATE_TEST_SUITE_P(
    EveryDestination, JobOfTwoPages,
    ::testing::Values(
        DestinationCase{"RegularFile", [] { return std::make_unique<FileReceiver>(); }},
        DestinationCase{"Fifo", [] { return std::make_unique<FifoReceiver>(); }},
        DestinationCase{"Socket", [] { return std::make_unique<SocketReceiver>(); }},
        DestinationCase{"StandardOutput",
                        [] { return std::make_unique<StandardOutputReceiver>(); }},
        DestinationCase{"CupsQueue", [] { return std::make_unique<CupsReceiver>(); }, true}),
    [](const ::testing::TestParamInfo<DestinationCase>& info) { return info.param.name; });

// A job that ends after its first page, before it is finished, leaves a
// regular file as it was: whole jobs or nothing.
TEST(JobOfPages, AbandonedAfterAPageLeavesTheFileAsItWas) {
  TempFolder folder;
  folder.write("printer.out", "the job before");
  std::unique_ptr<Destination> destination = destinationFor(folder.file("printer.out").c_str());
  {
    PrinterEvents events;
    PrinterChannel channel(*destination, events, 1);
    channel.prepare();
    kanteroModel().encoder.startJob(channel);
    kanteroModel().encoder.eject(channel);
  }
  destination.reset();
  EXPECT_EQ(folder.read("printer.out"), "the job before");
  EXPECT_EQ(folderEntries(folder.path()).size(), 1u);
}

// A write that fails says why in the returned value: the errno of the
// call, not what errno holds afterwards.
TEST(JobOfPages, FailedWriteReturnsItsErrno) {
  std::unique_ptr<Destination> full = destinationFor("/dev/full");
  ASSERT_EQ(full->attempt(), Readiness::kReady) << full->problem();
  const uint8_t block[] = {0x1B, 0x40};
  errno = 0;
  const Written written = full->write(block, sizeof block);
  EXPECT_EQ(written.notTaken, 2);
  EXPECT_EQ(written.error, ENOSPC);
  EXPECT_EQ(full->problem(), std::strerror(ENOSPC));
}

}  // namespace
}  // namespace kantero::testing
