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
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "printer/print_jobs.h"
#include "support/byte_listener.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace kantero::testing {
namespace {

// The CUPS programs live in sbin; PATH may not name it.
std::string findTool(const std::string& name) {
  std::vector<std::string> folders = {"/usr/sbin", "/usr/bin", "/sbin", "/bin"};
  if (const char* path = std::getenv("PATH")) {
    std::string all = path;
    for (size_t at = 0; at <= all.size();) {
      size_t end = all.find(':', at);
      if (end == std::string::npos) end = all.size();
      if (end > at) folders.push_back(all.substr(at, end - at));
      at = end + 1;
    }
  }
  for (const std::string& folder : folders) {
    std::string candidate = folder + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// A cupsd of the test's own. Its configuration, spool, cache, state and
// logs live in a private folder; ServerBin is a folder of links to the
// entries of /usr/lib/cups; it listens only on DIR/state/cups.sock. The
// destructor stops it by its process id (and its backends with it).
class PrivateSpooler {
  static constexpr const char* kServerBinEntries[] = {"backend", "filter",   "cgi-bin", "daemon",
                                                      "monitor", "notifier", "driver"};

 public:
  PrivateSpooler() {
    const std::string& d = folder_.path();
    socket_ = d + "/state/cups.sock";
    if (socket_.size() >= 100) {
      problem_ = "the folder for the spooler's socket has too long a name: " + socket_;
      return;
    }
    // The backends run as the user lp and must reach the spool files.
    chmod(d.c_str(), 0755);
    for (const char* sub : {"etc", "spool", "spool/tmp", "cache", "state", "log", "bin"}) {
      mkdir((d + "/" + sub).c_str(), 0755);
    }
    for (const char* entry : kServerBinEntries) {
      symlink(("/usr/lib/cups/" + std::string(entry)).c_str(), (d + "/bin/" + entry).c_str());
    }
    gid_t lp = groupId("lp");
    for (const char* sub : {"spool", "spool/tmp", "cache", "state", "log"}) {
      std::string path = d + "/" + sub;
      if (chown(path.c_str(), 0, lp) != 0) {
        problem_ = "cannot give " + path + " to the group lp";
        return;
      }
      chmod(path.c_str(), std::string(sub) == "spool/tmp" ? 01770 : 0775);
    }
    const std::vector<std::string> files = {
        "ServerRoot " + d + "/etc",
        "RequestRoot " + d + "/spool",
        "TempDir " + d + "/spool/tmp",
        "CacheDir " + d + "/cache",
        "StateDir " + d + "/state",
        "ErrorLog " + d + "/log/error_log",
        "AccessLog " + d + "/log/access_log",
        "PageLog " + d + "/log/page_log",
        "Printcap " + d + "/state/printcap",
        "ServerBin " + d + "/bin",
        "DataDir /usr/share/cups",
        "User lp",
        "Group lp",
        "SystemGroup root lpadmin",
        "FileDevice Yes",
    };
    const std::vector<std::string> daemon = {
        "Listen " + socket_, "Browsing No",      "DefaultAuthType None", "WebInterface No",
        "LogLevel debug",    "<Location />",     "  Order allow,deny",   "  Allow localhost",
        "</Location>",       "<Policy default>", "  <Limit All>",        "    Order deny,allow",
        "  </Limit>",        "</Policy>",
    };
    folder_.write("etc/cups-files.conf", lines(files));
    folder_.write("etc/cupsd.conf", lines(daemon));
    std::vector<std::string> arguments = {"-c", d + "/etc/cupsd.conf", "-s",
                                          d + "/etc/cups-files.conf"};
    std::vector<std::string> check = {"-t"};
    check.insert(check.end(), arguments.begin(), arguments.end());
    RunResult checked = runProgram(findTool("cupsd"), check, clientOptions(20));
    if (checked.exitCode != 0) {
      problem_ = "cupsd -t refuses the configuration: " + checked.out + checked.err;
      return;
    }
    arguments.insert(arguments.begin(), "-f");
    daemon_ = std::make_unique<RunningProgram>(findTool("cupsd"), arguments, clientOptions());
    double deadline = monotonicSeconds() + 30;
    while (tool("lpstat", {"-r"}).exitCode != 0) {
      if (!daemon_->running() || monotonicSeconds() > deadline) {
        problem_ = "cupsd did not start: " + daemon_->out() + daemon_->err() +
                   folder_.read("log/error_log");
        return;
      }
      timespec pause{0, 50 * 1000000L};
      nanosleep(&pause, nullptr);
    }
  }

  ~PrivateSpooler() {
    if (daemon_ != nullptr) {
      daemon_->signal(SIGTERM);
      daemon_->finish(10);  // killed by its process id when it does not stop
    }
    // The links go first, so that nothing that cleans the folder up can
    // reach through them into /usr/lib/cups.
    for (const char* entry : kServerBinEntries)
      unlink(folder_.file("bin/" + std::string(entry)).c_str());
  }

  PrivateSpooler(const PrivateSpooler&) = delete;
  PrivateSpooler& operator=(const PrivateSpooler&) = delete;

  // Empty when the spooler runs; otherwise why it does not.
  const std::string& problem() const { return problem_; }
  const std::string& socket() const { return socket_; }

  // Runs a CUPS client program against this spooler. A spooler that has
  // only just started may drop a connection while it finishes loading its
  // configuration; such a run is tried again, for a few seconds at most.
  RunResult tool(const std::string& name, std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"-h", socket_});
    double deadline = monotonicSeconds() + 10;
    for (;;) {
      RunResult r = runProgram(findTool(name), arguments, clientOptions(20));
      bool notConnected = r.exitCode != 0 && (r.err + r.out).find("connect") != std::string::npos;
      if (!notConnected || monotonicSeconds() > deadline) return r;
      timespec pause{0, 50 * 1000000L};
      nanosleep(&pause, nullptr);
    }
  }

  // Adds an enabled raw queue that sends its jobs to the URI.
  void addRawQueue(const std::string& name, const std::string& uri) const {
    RunResult r = tool("lpadmin", {"-p", name, "-E", "-v", uri});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  }

  // The spooler's log, to show when a test fails.
  std::string log() const { return folder_.read("log/error_log"); }

  // The jobs of the queue, in every state, as lpstat lists them.
  std::string jobs(const std::string& queue) const {
    return tool("lpstat", {"-W", "all", "-o", queue}).out;
  }

  // The environment of a run against this spooler: no default printer
  // from the caller's environment or home folder.
  RunOptions clientOptions(double seconds = 60) const {
    RunOptions options;
    options.environment["CUPS_SERVER"] = socket_;
    options.environment["HOME"] = folder_.path();
    options.environment["PRINTER"] = std::nullopt;
    options.environment["LPDEST"] = std::nullopt;
    options.timeLimitSeconds = seconds;
    return options;
  }

 private:
  static std::string lines(const std::vector<std::string>& all) {
    std::string text;
    for (const std::string& line : all) text += line + "\n";
    return text;
  }

  static gid_t groupId(const char* name) {
    group* g = getgrnam(name);
    return g != nullptr ? g->gr_gid : 0;
  }

  TempFolder folder_;
  std::string socket_;
  std::string problem_;
  std::unique_ptr<RunningProgram> daemon_;
};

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

TEST_F(CupsQueueTest, UnknownQueueWaitsWithThePromptUntilBreak) {
  TempFolder folder;
  RunningProgram program(kanteroProgram(), printJobs()[0].arguments,
                         options(std::string("cups:no_such_queue"), folder));
  expectWaitingUntilBreak(program);
  EXPECT_EQ(program.err(),
            "kantero: waiting for cups:no_such_queue: the spooler has no queue no_such_queue\n");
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
      timespec pause{0, 20 * 1000000L};
      nanosleep(&pause, nullptr);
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
      timespec pause{0, 20 * 1000000L};
      nanosleep(&pause, nullptr);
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
