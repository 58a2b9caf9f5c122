// SPDX-License-Identifier: Apache-2.0
// The built kantero printing through a real CUPS spooler: a private cupsd,
// started by the test as root with folders of its own and reachable only
// through a local socket, with raw queues whose device is a network printer
// played by the test. A job must reach that printer byte for byte as a file
// gets it; a stopped queue, one that rejects jobs, a queue the spooler does
// not have and no default queue are unusable printers, said at once; a
// spooler that does not answer is a printer not switched on.
//
// A raw queue with a file: device accepts jobs and writes nothing, which is
// why the device here is socket://127.0.0.1:PORT.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "printer/print_jobs.h"
#include "support/byte_listener.h"
#include "support/bytes.h"
#include "support/private_spooler.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace kantero::testing {
namespace {

// Each test gets a spooler and a printer of its own, both stopped by their
// process ids when the test ends, however it ends.
class CupsQueueTest : public ::testing::Test {
 protected:
  static constexpr const char* kQueue = "kantero_test";

  void SetUp() override {
    if (!runningAsRoot()) GTEST_SKIP() << "a private cupsd needs root";
    if (findTool("cupsd").empty() || findTool("lpadmin").empty() || findTool("lpstat").empty()) {
      GTEST_SKIP() << "cupsd, lpadmin or lpstat is not installed (Debian: cups, cups-client)";
    }
    spooler_ = std::make_unique<PrivateSpooler>();
    ASSERT_EQ(spooler_->problem(), "");
    printer_ = std::make_unique<ByteListener>();
    spooler_->addRawQueue(kQueue, "socket://127.0.0.1:" + std::to_string(printer_->port()));
  }

  void TearDown() override {
    spooler_.reset();
    printer_.reset();
  }

  // The environment of a kantero run that prints to the printer named,
  // through this test's spooler; nullopt leaves KANTERO_PRINTER unset.
  RunOptions options(const std::optional<std::string>& printer, const TempFolder& folder,
                     double seconds = 60) {
    RunOptions o = printerOptions("", folder, seconds);
    for (const auto& [name, value] : spooler_->clientOptions().environment) {
      o.environment[name] = value;
    }
    o.environment["KANTERO_PRINTER"] = printer;
    return o;
  }

  std::unique_ptr<PrivateSpooler> spooler_;
  std::unique_ptr<ByteListener> printer_;
};

// The queue named, or the spooler's default queue when KANTERO_PRINTER is
// unset or empty: the printer behind the queue receives exactly what a file
// receives.
TEST_F(CupsQueueTest, PrinterBehindTheQueueGetsExactlyTheBytesAFileGets) {
  RunResult d = spooler_->tool("lpadmin", {"-d", kQueue});
  ASSERT_EQ(d.exitCode, 0) << d.out << d.err;
  struct Case {
    const char* name;
    std::optional<std::string> printer;
  };
  const Case cases[] = {
      {"queue named", std::string("cups:") + kQueue},
      {"default queue, variable unset", std::nullopt},
      {"default queue, variable empty", std::string()},
  };
  size_t jobs = 0;
  for (const PrintJob& job : printJobs()) {
    std::string reference = fileDestinationBytes(job);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(job.name) + ", " + c.name);
      TempFolder folder;
      preparePictureFolder(folder);
      RunResult r = runProgram(kanteroProgram(), job.arguments, options(c.printer, folder));
      EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
      EXPECT_TRUE(endsWith(r.out, kFinished)) << r.out;
      ++jobs;
      ASSERT_TRUE(printer_->waitForConnections(jobs)) << spooler_->jobs(kQueue) << spooler_->log();
      std::string received = printer_->received().back();
      EXPECT_EQ(received.size(), reference.size());
      EXPECT_TRUE(received == reference);
    }
  }
}

// A queue that is stopped or does not accept jobs is an unusable printer:
// the message with (2), exit code 3, and no job is left in the queue.
TEST_F(CupsQueueTest, StoppedOrRejectingQueueIsAnUnusablePrinter) {
  struct Case {
    const char* name;
    const char* stop;
    const char* restart;
    const char* reason;
  };
  for (Case c :
       {Case{"stopped", "cupsdisable", "cupsenable", "the queue is stopped"},
        Case{"rejecting jobs", "cupsreject", "cupsaccept", "the queue does not accept jobs"}}) {
    SCOPED_TRACE(c.name);
    RunResult s = spooler_->tool(c.stop, {kQueue});
    ASSERT_EQ(s.exitCode, 0) << s.out << s.err;
    for (const PrintJob& job : printJobs()) {
      SCOPED_TRACE(job.name);
      TempFolder folder;
      preparePictureFolder(folder);
      RunResult r = runProgram(kanteroProgram(), job.arguments,
                               options(std::string("cups:") + kQueue, folder, 30));
      EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
      EXPECT_TRUE(endsWith(r.out, kPrompt + kPromptBlank + kUnusable)) << r.out;
      EXPECT_EQ(r.err, std::string("kantero: cups:") + kQueue + ": " + c.reason + "\n");
    }
    EXPECT_EQ(spooler_->jobs(kQueue), "");
    RunResult restarted = spooler_->tool(c.restart, {kQueue});
    ASSERT_EQ(restarted.exitCode, 0) << restarted.out << restarted.err;
  }
}

// A queue the spooler does not have, or no default queue when none is
// named, cannot come by waiting: the unusable-printer message at once, exit
// code 3, and a reason line that says how to choose a queue. (A program
// that waited would run into the time limit: it waits until a break.)
TEST_F(CupsQueueTest, UnknownQueueOrNoDefaultQueueIsAnUnusablePrinterAtOnce) {
  const std::string chooseDefault =
      "the spooler has no default queue; choose one with lpoptions -d NAME, or name it in "
      "KANTERO_PRINTER=cups:NAME\n";
  struct Case {
    const char* name;
    std::optional<std::string> printer;
    std::string reason;
  };
  const Case cases[] = {
      {"unknown queue", std::string("cups:no_such_queue"),
       "kantero: cups:no_such_queue: the spooler has no queue no_such_queue (lpstat -p lists the "
       "queues); name one in KANTERO_PRINTER=cups:NAME, or leave it unset for the default queue "
       "(lpoptions -d NAME)\n"},
      {"no default queue, variable unset", std::nullopt,
       "kantero: the default CUPS queue: " + chooseDefault},
      {"no default queue, variable empty", std::string(),
       "kantero: the default CUPS queue: " + chooseDefault},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    preparePictureFolder(folder);
    RunResult r =
        runProgram(kanteroProgram(), printJobs()[0].arguments, options(c.printer, folder, 20));
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
    EXPECT_TRUE(endsWith(r.out, kPrompt + kPromptBlank + kUnusable)) << r.out;
    EXPECT_EQ(r.err, c.reason);
  }
  EXPECT_EQ(spooler_->jobs(kQueue), "");
}

// A job is titled with the picture's name, and the test pages with
// "kantero test page". The queue holds its jobs, so that they can be seen.
TEST_F(CupsQueueTest, JobIsTitledWithThePicturesName) {
  RunResult held =
      spooler_->tool("lpadmin", {"-p", kQueue, "-o", "job-hold-until-default=indefinite"});
  ASSERT_EQ(held.exitCode, 0) << held.out << held.err;
  TempFolder folder;
  preparePictureFolder(folder);
  for (const PrintJob& job : printJobs()) {
    RunResult r =
        runProgram(kanteroProgram(), job.arguments, options(std::string("cups:") + kQueue, folder));
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  }
  RunResult listed = spooler_->tool("lpq", {"-P", kQueue, "-l"});
  EXPECT_NE(listed.out.find("kantero test page"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("PICTURE.KNP"), std::string::npos) << listed.out;
}

// A run that fails, or is broken off or killed while its picture is being
// converted, leaves no job in the queue: the job is made only when the page
// is whole.
TEST_F(CupsQueueTest, RunThatEndsWithoutAPageLeavesNoJob) {
  TempFolder folder;
  mkdir(folder.file("app").c_str(), 0755);
  mkdir(folder.file("path").c_str(), 0755);
  std::filesystem::copy_file(kanteroProgram(), folder.file("app/kantero"));
  chmod(folder.file("app/kantero").c_str(), 0755);
  folder.write("PIC.JPG", "any");
  folder.write("BAD.JPG", "any");
  // The converter fails for BAD.JPG and takes its time for PIC.JPG.
  folder.write("path/JPG_ZUNO.EXE",
               "#!/bin/sh\ncase \"$2\" in *BAD*) exit 1;; esac\n"
               "echo $$ > \"" +
                   folder.file("converter.pid") + "\"\nexec /bin/sleep 30\n");
  chmod(folder.file("path/JPG_ZUNO.EXE").c_str(), 0755);
  RunOptions o = options(std::string("cups:") + kQueue, folder);
  o.environment["PATH"] = folder.file("path");

  RunResult failed = runProgram(folder.file("app/kantero"), {"BAD.JPG"}, o);
  EXPECT_EQ(failed.exitCode, 4) << failed.out << failed.err;
  EXPECT_EQ(spooler_->jobs(kQueue), "");

  for (int signal : {SIGINT, SIGTERM, SIGKILL}) {
    SCOPED_TRACE("signal " + std::to_string(signal));
    unlink(folder.file("converter.pid").c_str());
    RunningProgram program(folder.file("app/kantero"), {"PIC.JPG"}, o);
    const double deadline = monotonicSeconds() + 20;
    while (!folder.exists("converter.pid") && monotonicSeconds() < deadline) {
      pauseMilliseconds(20);
    }
    ASSERT_TRUE(folder.exists("converter.pid")) << program.out() << program.err();
    const pid_t converter = static_cast<pid_t>(std::stol(folder.read("converter.pid")));
    kill(program.pid(), signal);
    RunResult r = program.finish(20);
    EXPECT_FALSE(r.timedOut) << "the converter outlived kantero";
    EXPECT_EQ(r.signal, signal);
    EXPECT_EQ(spooler_->jobs(kQueue), "");
    // The converter ends with kantero, however kantero ends.
    const double gone = monotonicSeconds() + 5;
    while (kill(converter, 0) == 0 && monotonicSeconds() < gone) {
      pauseMilliseconds(20);
    }
    EXPECT_NE(kill(converter, 0), 0) << "the converter outlived kantero";
  }
}

// No spooler answers at the address CUPS_SERVER names: the printer is not
// switched on yet. This needs no spooler of its own, so it runs anywhere.
TEST(CupsDestination, SpoolerNotAnsweringWaitsWithThePromptUntilBreak) {
  TempFolder folder;
  RunOptions o = printerOptions("cups:kantero_test", folder);
  o.environment["CUPS_SERVER"] = folder.file("no-spooler/cups.sock");
  o.environment["HOME"] = folder.path();
  RunningProgram program(kanteroProgram(), printJobs()[0].arguments, o);
  ASSERT_NO_FATAL_FAILURE(expectWaitingWithThePrompt(program, 0.5));
  expectBreakEndsTheWait(program);
}

}  // namespace
}  // namespace kantero::testing
