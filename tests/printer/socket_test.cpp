// SPDX-License-Identifier: Apache-2.0
// The built kantero printing to a network printer (socket://HOST[:PORT],
// raw TCP) played by a listener in the test: the printer gets exactly the
// bytes a file gets; a refused connection is a printer not switched on; a
// printer that hangs up mid-page is a block not taken; an address that can
// never work is an unusable printer.
#include <netdb.h>
#include <sys/socket.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "printer/print_jobs.h"
#include "support/byte_listener.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace kantero::testing {
namespace {

// Prints the job to the URI and returns what the listener received.
std::string printThroughSocket(const PrintJob& job, ByteListener& listener,
                               const std::string& uri) {
  TempFolder folder;
  preparePictureFolder(folder);
  RunResult r = runProgram(kanteroProgram(), job.arguments, printerOptions(uri, folder));
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(endsWith(r.out, kFinished)) << r.out;
  EXPECT_TRUE(listener.waitForConnections(1));
  std::vector<std::string> received = listener.received();
  EXPECT_EQ(received.size(), 1u);
  return received.empty() ? std::string() : received[0];
}

TEST(SocketDestination, PrinterGetsExactlyTheBytesAFileGets) {
  // "localhost" may name ::1 first; the listener is on 127.0.0.1 only, so
  // the program must go on to the next address.
  const char* const spellings[] = {"socket://127.0.0.1:%d", "socket://127.0.0.1:%d/",
                                   "socket://localhost:%d"};
  for (const PrintJob& job : printJobs()) {
    std::string reference = fileDestinationBytes(job);
    for (const char* spelling : spellings) {
      ByteListener listener;
      char uri[128];
      std::snprintf(uri, sizeof uri, spelling, listener.port());
      SCOPED_TRACE(std::string(job.name) + " to " + uri);
      std::string received = printThroughSocket(job, listener, uri);
      EXPECT_EQ(received.size(), reference.size());
      EXPECT_TRUE(received == reference);
    }
  }
}

// Without a port, the printer's is 9100 (AppSocket's). Skipped when
// something else holds that port here.
TEST(SocketDestination, PortIs9100UnlessGiven) {
  std::unique_ptr<ByteListener> listener;
  try {
    listener = std::make_unique<ByteListener>(AF_INET, 0, 0, 9100);
  } catch (const std::exception&) {
    GTEST_SKIP() << "port 9100 of 127.0.0.1 is taken";
  }
  const PrintJob& job = printJobs()[1];
  const std::string reference = fileDestinationBytes(job);
  for (const char* uri : {"socket://127.0.0.1", "socket://127.0.0.1/"}) {
    SCOPED_TRACE(uri);
    ByteListener& printer = *listener;
    const size_t before = printer.received().size();
    TempFolder folder;
    preparePictureFolder(folder);
    RunResult r = runProgram(kanteroProgram(), job.arguments, printerOptions(uri, folder, 30));
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    ASSERT_TRUE(printer.waitForConnections(before + 1));
    EXPECT_TRUE(printer.received().back() == reference);
  }
}

TEST(SocketDestination, PrinterOnIpv6LoopbackGetsTheSameBytes) {
  std::unique_ptr<ByteListener> listener;
  try {
    listener = std::make_unique<ByteListener>(AF_INET6);
  } catch (const std::exception&) {
    GTEST_SKIP() << "no IPv6 loopback here";
  }
  const PrintJob& job = printJobs()[1];
  std::string received =
      printThroughSocket(job, *listener, "socket://[::1]:" + std::to_string(listener->port()));
  EXPECT_TRUE(received == fileDestinationBytes(job));
}

// A port that is bound but not listening refuses every connection: the
// program waits with the prompt up, and a break ends it at once.
TEST(SocketDestination, RefusedConnectionWaitsWithThePromptUntilBreak) {
  LoopbackSocket holder(0, false);
  ASSERT_TRUE(holder.ok());
  std::string uri = "socket://127.0.0.1:" + std::to_string(holder.port());

  TempFolder folder;
  RunningProgram program(kanteroProgram(), printJobs()[0].arguments, printerOptions(uri, folder));
  ASSERT_NO_FATAL_FAILURE(expectWaitingWithThePrompt(program));
  expectBreakEndsTheWait(program);
}

// The printer hangs up after the first bytes: the page did not reach it, so
// the run ends with exit code 9 (and SIGPIPE does not kill the process).
// That holds for a page so small that it fits into the network buffers at
// once, where no write fails and only the way the printer closes tells.
TEST(SocketDestination, PrinterHangingUpMidPageIsABlockNotTaken) {
  struct Case {
    PrintJob job;
    bool wholePageWritten;  // the printer hangs up only once all is sent
  };
  const Case cases[] = {
      {printJobs()[0], false},
      {{"small KNP page", {"-x200", "-y150", "PICTURE.KNP"}}, true},
  };
  for (const Case& c : cases) {
    const PrintJob& job = c.job;
    SCOPED_TRACE(job.name);
    std::string reference = fileDestinationBytes(job);
    ASSERT_GT(reference.size(), 3000u);
    ByteListener listener(AF_INET, 3000, c.wholePageWritten ? reference.size() - 3000 : 0);
    TempFolder folder;
    preparePictureFolder(folder);
    RunResult r =
        runProgram(kanteroProgram(), job.arguments,
                   printerOptions("socket://127.0.0.1:" + std::to_string(listener.port()), folder));
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitCode, 9) << r.out << r.err;
    EXPECT_TRUE(endsWith(r.out, kNotAll)) << r.out;
    ASSERT_TRUE(listener.waitForConnections(1));
    std::string received = listener.received()[0];
    EXPECT_EQ(received.size(), 3000u);
    EXPECT_TRUE(reference.compare(0, received.size(), received) == 0);
  }
}

// A printer that takes the connection and never reads: after the close
// wait the bytes still unsent do not drain, so the page is not printed
// (exit code 9 and the reason), never reported as finished.
TEST(SocketDestination, PrinterThatNeverReadsIsNotPrinted) {
  LoopbackSocket listener(0, true);
  ASSERT_TRUE(listener.ok());
  const std::string printer = "socket://127.0.0.1:" + std::to_string(listener.port());
  TempFolder folder;
  preparePictureFolder(folder);
  // The connection waits in the listener's queue, accepted by the kernel
  // and never read.
  RunResult r = runProgram(kanteroProgram(), {"-x2400", "-d4", "PICTURE.KNP"},
                           printerOptions(printer, folder, 120));
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, 9) << r.out << r.err;
  EXPECT_TRUE(endsWith(r.out, kFinished + kNotAll)) << r.out;
  EXPECT_NE(r.err.find("kantero: " + printer + ": the printer did not take the last "),
            std::string::npos)
      << r.err;
}

// Addresses that can never reach a printer end the run at once as an
// unusable printer.
TEST(SocketDestination, AddressThatCannotWorkIsAnUnusablePrinter) {
  const char* const uris[] = {
      "socket://",
      "socket://:9100",
      "socket://127.0.0.1:",
      "socket://[::1",
      "socket://[::1]9100",
      "socket://127.0.0.1:no-such-service",
      "socket://no-such-host.invalid",
      "socket://no-such-host.invalid:9100",
  };
  for (const char* uri : uris) {
    SCOPED_TRACE(uri);
    if (std::string(uri).find(".invalid") != std::string::npos) {
      addrinfo hints{};
      hints.ai_socktype = SOCK_STREAM;
      addrinfo* found = nullptr;
      int status = getaddrinfo("no-such-host.invalid", "9100", &hints, &found);
      if (found != nullptr) freeaddrinfo(found);
      if (status == EAI_AGAIN) {
        // No name service answers: the program rightly keeps waiting.
        std::printf("skipped %s: the name service does not answer here\n", uri);
        continue;
      }
    }
    TempFolder folder;
    RunResult r =
        runProgram(kanteroProgram(), printJobs()[0].arguments, printerOptions(uri, folder, 20));
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
    EXPECT_TRUE(endsWith(r.out, kPrompt + kPromptBlank + kUnusable)) << r.out;
  }
}

}  // namespace
}  // namespace kantero::testing
