// SPDX-License-Identifier: Apache-2.0
// The built kantero printing to a regular file, a device under /dev and a
// FIFO, as a user would run it: what the destination receives, what the
// program shows, and how it ends when the destination is unusable, full,
// missing, or goes away in the middle of a page.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "printer/print_jobs.h"
#include "support/byte_listener.h"
#include "support/bytes.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace kantero::testing {
namespace {

const PrintJob& gridJob() { return printJobs()[0]; }

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Reads a FIFO opened without blocking: waits for the writer's first bytes,
// then reads until the writer closes, limit bytes have come, or the time
// runs out.
std::string readFifo(int fd, size_t limit, double seconds = 20) {
  std::string data;
  char buffer[65536];
  double deadline = monotonicSeconds() + seconds;
  while (data.size() < limit) {
    double left = deadline - monotonicSeconds();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
    ssize_t n = read(fd, buffer, std::min(sizeof buffer, limit - data.size()));
    if (n > 0) {
      data.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 && !data.empty()) {
      break;  // the writer has closed
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      break;
    }
  }
  return data;
}

// A regular file receives the reset, the page and the eject, and nothing of
// what it held before.
TEST(FileDestination, FileIsCreatedOrTruncatedAndGetsExactlyThePage) {
  for (const PrintJob& job : printJobs()) {
    SCOPED_TRACE(job.name);
    std::string reference = fileDestinationBytes(job);
    struct Case {
      const char* name;
      bool existed;
      std::string before;
    };
    const Case cases[] = {
        {"new file", false, ""},
        {"longer file", true, std::string(reference.size() + 100000, 'x')},
        {"shorter file", true, "old bytes"},
        {"empty file", true, ""},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      TempFolder folder;
      preparePictureFolder(folder);
      if (c.existed) folder.write("printer.out", c.before);
      RunResult r = runProgram(kanteroProgram(), job.arguments,
                               printerOptions(folder.file("printer.out"), folder));
      EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
      EXPECT_EQ(count(r.out, kPrompt), 1u);
      EXPECT_NE(r.out.find(kPrompt + kPromptBlank), std::string::npos) << r.out;
      EXPECT_TRUE(endsWith(r.out, kFinished)) << r.out;
      EXPECT_TRUE(folder.read("printer.out") == reference);
    }
  }
}

// A path that cannot be opened for good is the unusable printer: no wait,
// nothing created, exit code 3.
TEST(FileDestination, PathThatCannotBeOpenedIsAnUnusablePrinter) {
  TempFolder folder;
  preparePictureFolder(folder);
  folder.write("plain-file", "");
  struct Case {
    const char* name;
    std::string path;
  };
  const Case cases[] = {
      {"folder that does not exist", folder.file("no-such-folder/printer.out")},
      {"a folder", folder.path()},
      {"below a plain file", folder.file("plain-file/printer.out")},
  };
  for (const PrintJob& job : printJobs()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(job.name) + ", " + c.name);
      RunResult r = runProgram(kanteroProgram(), job.arguments, printerOptions(c.path, folder, 20));
      EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
      EXPECT_TRUE(endsWith(r.out, kPrompt + kPromptBlank + kUnusable)) << r.out;
    }
  }
  EXPECT_FALSE(folder.exists("no-such-folder"));
  EXPECT_EQ(folder.read("plain-file"), "");
}

// A run that ends early (here a KNP picture cut off after 60 of its 100
// rows) sends every block before the failure, as a printer that takes each
// block at once (a network printer) receives them: the rows printed so far,
// and no page eject. A regular file is written whole or not at all: it
// keeps what it held before.
TEST(FileDestination, RunEndingEarlyLeavesTheFileAsItWas) {
  TempFolder folder;
  std::string picture = knpGreyPicture(1000, 100);
  folder.write("CUT.KNP", picture.substr(0, 12 + 1000 * 60));
  const std::vector<std::string> arguments = {"-x800", "-y600", "CUT.KNP"};

  ByteListener printer;
  RunResult bySocket =
      runProgram(kanteroProgram(), arguments,
                 printerOptions("socket://127.0.0.1:" + std::to_string(printer.port()), folder));
  EXPECT_EQ(bySocket.exitCode, 3) << bySocket.out << bySocket.err;
  ASSERT_TRUE(printer.waitForConnections(1));
  std::string sent = printer.received()[0];
  EXPECT_GT(sent.size(), 1000u) << "rows were printed before the picture ended";
  EXPECT_FALSE(endsWith(sent, kEject));

  folder.write("printer.out", "the page of an earlier run");
  RunResult byFile =
      runProgram(kanteroProgram(), arguments, printerOptions(folder.file("printer.out"), folder));
  EXPECT_EQ(byFile.exitCode, 3) << byFile.out << byFile.err;
  EXPECT_EQ(folder.read("printer.out"), "the page of an earlier run");
}

// Permission checks do not hold for root, so a run as root drops to the
// user nobody.
TEST(FileDestination, FileWithoutWritePermissionIsAnUnusablePrinter) {
  TempFolder folder;
  preparePictureFolder(folder);
  chmod(folder.path().c_str(), 0755);
  chmod(folder.file("PICTURE.KNP").c_str(), 0644);
  folder.write("read-only", "kept");
  chmod(folder.file("read-only").c_str(), 0444);
  mkdir(folder.file("locked").c_str(), 0555);
  for (const std::string& path : {folder.file("read-only"), folder.file("locked/printer.out")}) {
    SCOPED_TRACE(path);
    RunningProgram program(kanteroProgram(), gridJob().arguments, printerOptions(path, folder, 20),
                           runningAsRoot() ? becomeNobody : nullptr);
    RunResult r = program.finish(20);
    EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
    EXPECT_TRUE(endsWith(r.out, kPromptBlank + kUnusable)) << r.out;
    EXPECT_EQ(r.err, "kantero: " + path + ": Permission denied\n");
  }
  EXPECT_EQ(folder.read("read-only"), "kept");
  EXPECT_FALSE(folder.exists("locked/printer.out"));
}

// A file that cannot grow (a full disk, played by a file size limit) takes
// only part of the page: the run ends with exit code 9, never as printed,
// whether the write that fails comes in the middle of the page or when the
// page is finished, and no printer file is made. The page is said to be
// printed only when its rows were all taken and the eject was not.
TEST(FileDestination, FileThatCannotGrowIsABlockNotTaken) {
  struct Case {
    PrintJob job;
    long limit;  // bytes the file can hold; below 0: that many less than the page
  };
  const Case cases[] = {
      {printJobs()[0], 20000},
      {printJobs()[1], 20000},
      {{"small KNP page", {"-x200", "-y150", "PICTURE.KNP"}}, 2000},
      // Every row fits but the eject: the page fails when it is finished.
      {{"small KNP page without room for its eject", {"-x200", "-y150", "PICTURE.KNP"}}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.job.name);
    std::string reference = fileDestinationBytes(c.job);
    const long limit = c.limit > 0 ? c.limit : static_cast<long>(reference.size()) + c.limit;
    ASSERT_GT(reference.size(), static_cast<size_t>(limit));
    TempFolder folder;
    preparePictureFolder(folder);
    RunOptions options = printerOptions(folder.file("printer.out"), folder, 30);
    options.fileSizeLimit = limit;
    RunResult r = runProgram(kanteroProgram(), c.job.arguments, options);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitCode, 9) << r.out << r.err;
    EXPECT_TRUE(endsWith(r.out, kNotAll)) << r.out;
    EXPECT_EQ(r.out.find(kFinished) != std::string::npos, c.limit < 0) << r.out;
    EXPECT_NE(r.err.find("kantero: " + folder.file("printer.out") + ": File too large"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(folder.exists("printer.out"));
  }
}

TEST(DeviceDestination, DevNullTakesEveryPage) {
  for (const PrintJob& job : printJobs()) {
    SCOPED_TRACE(job.name);
    TempFolder folder;
    preparePictureFolder(folder);
    RunResult r = runProgram(kanteroProgram(), job.arguments, printerOptions("/dev/null", folder));
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(endsWith(r.out, kFinished)) << r.out;
  }
}

// /dev/full opens but takes nothing: the reset is the block not taken, and
// the run ends before the picture is read.
TEST(DeviceDestination, DevFullRefusesTheReset) {
  for (const PrintJob& job : printJobs()) {
    SCOPED_TRACE(job.name);
    TempFolder folder;
    preparePictureFolder(folder);
    RunResult r =
        runProgram(kanteroProgram(), job.arguments, printerOptions("/dev/full", folder, 20));
    EXPECT_EQ(r.exitCode, 9) << r.out << r.err;
    EXPECT_EQ(r.signal, 0);
    EXPECT_TRUE(endsWith(r.out, kPrompt + kPromptBlank + kNotAll)) << r.out;
  }
}

// Every printer that cannot be used ends the run at once with the unusable
// printer (exit code 3), and one English line on standard error names it
// and says why.
TEST(Destinations, UnusablePrintersSayWhy) {
  TempFolder folder;
  preparePictureFolder(folder);
  chmod(folder.path().c_str(), 0755);
  mkdir(folder.file("read-only").c_str(), 0555);
  chmod(folder.file("PICTURE.KNP").c_str(), 0644);
  // A device nobody may write to: the first of these that is there.
  std::string device;
  for (const char* candidate : {"/dev/mem", "/dev/kmsg", "/dev/port"}) {
    struct stat info;
    if (stat(candidate, &info) == 0 && (info.st_mode & S_IWOTH) == 0) {
      device = candidate;
      break;
    }
  }
  struct Case {
    std::string printer;
    std::string reason;  // what follows "kantero: PRINTER: "
    bool asNobody = false;
  };
  const std::string port = "the port must be a number from 1 to 65535";
  std::vector<Case> cases = {
      {"socket://127.0.0.1:0", port},
      {"socket://127.0.0.1:65536", port},
      {"socket://127.0.0.1:99999", port},
      {"socket://127.0.0.1:9100x", port},
      {"socket://127.0.0.1:-1", port},
      {"socket://127.0.0.1:", port},
      {"socket://127.0.0.1:ipp", port},
      {"socket://:9100", "no printer named after socket://"},
      {"sockt://printer", "No such file or directory"},
      {folder.path(), "Is a directory"},
      {folder.file("no-such-folder/printer.out"), "No such file or directory"},
      {folder.file("read-only/printer.out"), "Permission denied", true},
  };
  if (!device.empty()) {
    cases.push_back({device, "Permission denied (printer devices belong to the group lp)", true});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printer);
    RunningProgram program(kanteroProgram(), gridJob().arguments,
                           printerOptions(c.printer, folder, 20),
                           c.asNobody && runningAsRoot() ? becomeNobody : nullptr);
    RunResult r = program.finish(20);
    EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
    EXPECT_EQ(r.out, kBanner + kPrompt + kPromptBlank + kUnusable);
    EXPECT_EQ(r.err, "kantero: " + c.printer + ": " + c.reason + "\n");
  }
  EXPECT_FALSE(folder.exists("no-such-folder"));
  EXPECT_TRUE(std::filesystem::is_empty(folder.file("read-only")));
}

// A port beyond 65535 is refused, never taken modulo 65536: nothing
// connects to the port 99999 would wrap to.
TEST(Destinations, PortBeyondTheRangeNeverWraps) {
  const int wrappedPort = 99999 - 65536;
  LoopbackSocket listener(wrappedPort, true);
  if (!listener.ok()) GTEST_SKIP() << "port " << wrappedPort << " is in use";
  TempFolder folder;
  RunResult r = runProgram(kanteroProgram(), gridJob().arguments,
                           printerOptions("socket://127.0.0.1:99999", folder, 20));
  EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
  EXPECT_FALSE(listener.connectionWaits()) << "kantero connected to port " << wrappedPort;
}

// A device that is not there is a printer not switched on: the prompt stays
// up until the user breaks off, which ends the run at once by the signal,
// leaves no temporary folder behind, and never creates the device.
TEST(DeviceDestination, MissingDeviceWaitsWithThePromptUntilBreak) {
  const std::string device = "/dev/kantero-test-no-such-printer";
  ASSERT_NE(access(device.c_str(), F_OK), 0);
  TempFolder folder;
  TempFolder tmp;
  folder.write("PHOTO.JPG", "not decoded before the printer answers");
  RunOptions options = printerOptions(device, folder);
  options.environment["TMP"] = tmp.path();
  RunningProgram program(kanteroProgram(), {"-d4", "PHOTO.JPG"}, options);
  ASSERT_NO_FATAL_FAILURE(expectWaitingWithThePrompt(program));
  const RunResult r = expectBreakEndsTheWait(program);
  EXPECT_EQ(count(r.out, kPrompt), 1u);
  // What the prompt waits for, said once.
  EXPECT_EQ(r.err, "kantero: waiting for " + device + ": No such file or directory\n");
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
  EXPECT_NE(access(device.c_str(), F_OK), 0) << device << " was created";
}

// A FIFO nobody reads yet is a printer not switched on; once a reader opens
// it, the page goes through whole.
TEST(FifoDestination, WaitsForAReaderThenPrintsThePage) {
  std::string reference = fileDestinationBytes(gridJob());
  TempFolder folder;
  std::string fifo = folder.file("printer.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  RunningProgram program(kanteroProgram(), gridJob().arguments, printerOptions(fifo, folder));
  ASSERT_NO_FATAL_FAILURE(expectWaitingWithThePrompt(program));

  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::string received = readFifo(reader, reference.size() + 1);
  close(reader);
  RunResult r = program.finish();
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(count(r.out, kPrompt), 1u);
  EXPECT_TRUE(endsWith(r.out, kPrompt + kPromptBlank + kFinished)) << r.out;
  EXPECT_EQ(received.size(), reference.size());
  EXPECT_TRUE(received == reference);
}

// The reader goes away in the middle of the page: the next block is not
// taken (exit code 9 and the message), and the process is not killed by
// SIGPIPE.
TEST(FifoDestination, ReaderGoingAwayMidPageIsABlockNotTaken) {
  std::string reference = fileDestinationBytes(gridJob());
  TempFolder folder;
  std::string fifo = folder.file("printer.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  RunningProgram program(kanteroProgram(), gridJob().arguments, printerOptions(fifo, folder));
  std::string received = readFifo(reader, 10000);
  close(reader);
  RunResult r = program.finish();
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, 9) << r.out << r.err;
  EXPECT_TRUE(endsWith(r.out, kPromptBlank + kNotAll)) << r.out;
  EXPECT_EQ(received.size(), 10000u);
  EXPECT_TRUE(reference.compare(0, received.size(), received) == 0);
}

}  // namespace
}  // namespace kantero::testing
