// The built kantero printing through a real CUPS spooler: a private cupsd,
// started by the test as root with folders of its own and reachable only
// through a local socket, with raw queues whose device is a network printer
// played by the test. A job must reach that printer byte for byte as a file
// gets it; a stopped queue and one that rejects jobs are unusable printers;
// an unknown queue and a spooler that does not answer are a printer not
// switched on.
//
// A raw queue with a file: device accepts jobs and writes nothing, which is
// why the device here is socket://127.0.0.1:PORT.
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "printer/byte_listener.h"
#include "printer/print_jobs.h"
#include "printer/private_spooler.h"
#include "printer/running_program.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace kantero::testing {
namespace {

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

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

  // Ends a run that waits with the prompt: still waiting a moment later, it
  // dies by the break at once.
  void expectWaitingUntilBreak(RunningProgram& program) {
    ASSERT_TRUE(program.waitForOutput(kPrompt)) << program.out();
    program.waitForOutput(kPromptBlank, 0.5);
    EXPECT_TRUE(program.running());
    EXPECT_TRUE(endsWith(program.out(), kPrompt)) << program.out();
    program.signal(SIGINT);
    RunResult r = program.finish(20);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.signal, SIGINT) << "exit code " << r.exitCode;
    EXPECT_TRUE(endsWith(r.out, kPrompt)) << r.out;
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
  };
  for (Case c : {Case{"stopped", "cupsdisable", "cupsenable"},
                 Case{"rejecting jobs", "cupsreject", "cupsaccept"}}) {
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
    }
    EXPECT_EQ(spooler_->jobs(kQueue), "");
    RunResult restarted = spooler_->tool(c.restart, {kQueue});
    ASSERT_EQ(restarted.exitCode, 0) << restarted.out << restarted.err;
  }
}

TEST_F(CupsQueueTest, UnknownQueueWaitsWithThePromptUntilBreak) {
  TempFolder folder;
  RunningProgram program(kanteroProgram(), printJobs()[0].arguments,
                         options(std::string("cups:no_such_queue"), folder));
  expectWaitingUntilBreak(program);
  EXPECT_EQ(spooler_->jobs(kQueue), "");
}

// No spooler answers at the address CUPS_SERVER names: the printer is not
// switched on yet. This needs no spooler of its own, so it runs anywhere.
TEST(CupsDestination, SpoolerNotAnsweringWaitsWithThePromptUntilBreak) {
  TempFolder folder;
  RunOptions o = printerOptions("cups:kantero_test", folder);
  o.environment["CUPS_SERVER"] = folder.file("no-spooler/cups.sock");
  o.environment["HOME"] = folder.path();
  RunningProgram program(kanteroProgram(), printJobs()[0].arguments, o);
  ASSERT_TRUE(program.waitForOutput(kPrompt)) << program.out();
  program.waitForOutput(kPromptBlank, 0.5);
  EXPECT_TRUE(program.running());
  program.signal(SIGINT);
  RunResult r = program.finish(20);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.signal, SIGINT) << "exit code " << r.exitCode;
  EXPECT_TRUE(endsWith(r.out, kPrompt)) << r.out;
}

}  // namespace
}  // namespace kantero::testing
