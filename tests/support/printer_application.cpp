// SPDX-License-Identifier: Apache-2.0
#include "support/printer_application.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

namespace kantero::testing {
namespace {

// The program's name, which names its state file and control socket.
constexpr const char* kProgramName = "kantero-printer-app";

// A completed connect is the whole test: the socket is closed at once without sending a byte. The
// answer says that some program listens on the port, not which one.
bool acceptsConnections(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

// The value after "NAME (TYPE) = " on the last line of report that has it.
std::string lastDisplayed(const std::string& report, const std::string& name) {
  std::string value;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    // The " (" after the name keeps a search for "job-state" from matching a "job-state-message ("
    // line.
    const size_t at = line.find(name + " (");
    if (at == std::string::npos) continue;
    const size_t equals = line.find(") = ", at);
    // In "job-state (enum) = completed", equals is the place of the ")", and skipping the four
    // characters ") = " leaves "completed". Each later match overwrites the value, and with no
    // match it stays empty.
    if (equals != std::string::npos) value = line.substr(equals + 4);
  }
  return value;
}

}  // namespace

std::string printerApplicationProgram() { return binFolder() + "/" + kProgramName; }

// The zeroed address asks for port 0, so bind lets the kernel choose a free port and getsockname
// reads it back. The socket is closed before the return, so the port is not reserved. A failure
// gives 0.
int freeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  if (fd >= 0) close(fd);
  return port;
}

PrinterApplication::PrinterApplication(std::vector<std::string> options)
    : extraOptions_(std::move(options)) {
  for (const char* sub : {"state", "spool", "out", "tmp"}) {
    mkdir(folder_.file(sub).c_str(), 0755);
  }
  // Another program may take the free port first: then another one.
  for (int attempt = 0; attempt < 3; ++attempt) {
    port_ = freeLoopbackPort();
    launch();
    if (problem_.empty()) return;
    // stop() leaves problem_ as it is, so after a third failed attempt problem() still tells why
    // that one failed.
    stop(5);
  }
}

// The server must end before the members are destroyed, because its spool, log and state lie in
// folder_.
PrinterApplication::~PrinterApplication() { stop(10); }

std::string PrinterApplication::printed(const std::string& jobName) const {
  return folder_.read("out/" + jobName + ".prn");
}

std::string PrinterApplication::logTail() const {
  const std::string all = log();
  // The cut moves on to the start of a whole line: in a log of 10000 bytes the search begins at
  // 6000, and a newline at 6050 makes the tail start at 6051. With no newline there, npos + 1
  // wraps to 0 and the whole log is returned.
  std::string tail = all.size() <= 4000 ? all : all.substr(all.find('\n', all.size() - 4000) + 1);
  if (server_ != nullptr && !server_->running()) {
    const RunResult ended = server_->finish(1);
    tail += "\nthe server has ended: " + describeRun(ended);
  }
  return tail;
}

std::string PrinterApplication::uri(const std::string& printer) const {
  return "ipp://localhost:" + std::to_string(port_) + "/ipp/print/" + printer;
}

RunOptions PrinterApplication::options(double seconds) const {
  RunOptions options;
  // The server and its sub-commands must get the same value here, since a sub-command finds the
  // server through the control socket kept under this folder.
  options.environment["SNAP_COMMON"] = folder_.file("state");
  options.environment["HOME"] = folder_.path();
  options.environment["TMPDIR"] = folder_.file("tmp");
  options.environment["TMP"] = std::nullopt;
  options.environment["XDG_CONFIG_HOME"] = std::nullopt;
  options.timeLimitSeconds = seconds;
  return options;
}

RunResult PrinterApplication::command(const std::vector<std::string>& arguments,
                                      double seconds) const {
  return runProgram(printerApplicationProgram(), arguments, options(seconds));
}

std::string PrinterApplication::addPrinter(const std::string& name, const std::string& driver,
                                           const std::string& deviceUri) const {
  const RunResult r = command({"add", "-d", name, "-m", driver, "-v", deviceUri});
  return r.exitCode == 0 ? "" : describeRun(r);
}

void PrinterApplication::launch() {
  // Cleared first, because the constructor takes an empty problem_ after launch() as success.
  problem_.clear();
  std::vector<std::string> arguments = {
      "server",
      "-o",
      "server-port=" + std::to_string(port_),
      "-o",
      "listen-hostname=localhost",
      "-o",
      "spool-directory=" + folder_.file("spool"),
      "-o",
      "log-file=" + folder_.file("log.txt"),
      "-o",
      "log-level=debug",
      "-o",
      "server-options=no-tls",
  };
  for (const std::string& option : extraOptions_) arguments.push_back(option);
  server_ = std::make_unique<RunningProgram>(printerApplicationProgram(), arguments, options(0));
  const std::string socket = folder_.file(std::string("state/") + kProgramName + ".sock");
  const double deadline = monotonicSeconds() + 20;
  for (;;) {
    struct stat info;
    // Both signs are awaited: sub-commands need the socket file, and print jobs need the TCP port.
    if (stat(socket.c_str(), &info) == 0 && acceptsConnections(port_)) break;
    // A server that has already ended is reported at once instead of after the full 20 seconds.
    if (!server_->running() || monotonicSeconds() > deadline) {
      problem_ = "the server did not start: " + server_->err() + log();
      return;
    }
    pauseMilliseconds(20);
  }
  // If another program holds the port, the connection test above may have reached that program, so
  // only the log shows that this server could not listen. The constructor then tries a new port.
  if (log().find("Unable to create listener socket") != std::string::npos) {
    problem_ = "the port was taken: " + log();
  }
}

// True also when there is no server or it had ended by itself, so a second call, such as the
// destructor's after a test's own stop(), does no harm.
bool PrinterApplication::stop(double seconds) {
  if (server_ == nullptr) return true;
  bool ended = true;
  if (server_->running()) {
    server_->signal(SIGTERM);
    ended = !server_->finish(seconds).timedOut;
  }
  // In a sanitizer build the server's own faults (a leak found at its end,
  // a bad access) are the test's failure too.
  if (server_->err().find("Sanitizer") != std::string::npos) {
    ADD_FAILURE() << "the server's sanitizer report:\n" << server_->err();
  }
  // Comes last, because the error output checked above belongs to the object released here.
  server_.reset();
  return ended;
}

// Keeps port_ and, unlike the constructor, makes a single attempt, so a caller should look at
// problem() afterwards.
void PrinterApplication::start() {
  stop(10);
  launch();
}

PrintedJob printWithIpptool(const std::string& uri, const std::string& file,
                            const std::string& format, const std::string& jobName,
                            const std::vector<std::string>& attributes) {
  TempFolder folder;
  std::string job;
  for (const std::string& attribute : attributes) job += "  ATTR " + attribute + "\n";
  // The first request sends the file and the second polls the job. ipptool fills in $uri from its
  // command line and $job-id from the first answer. Job states above 6 are the final ones: 7
  // canceled, 8 aborted, 9 completed.
  folder.write("print.test",
               "{\n"
               "  NAME \"Print the document\"\n"
               "  OPERATION Print-Job\n"
               "  GROUP operation-attributes-tag\n"
               "  ATTR charset attributes-charset utf-8\n"
               "  ATTR naturalLanguage attributes-natural-language en\n"
               "  ATTR uri printer-uri $uri\n"
               "  ATTR name requesting-user-name test\n"
               "  ATTR name job-name \"" +
                   jobName +
                   "\"\n"
                   "  ATTR mimeMediaType document-format " +
                   format +
                   "\n"
                   "  GROUP job-attributes-tag\n" +
                   job + "  FILE " + file +
                   "\n"
                   "  STATUS successful-ok\n"
                   "  EXPECT job-id OF-TYPE integer\n"
                   "}\n"
                   "{\n"
                   "  NAME \"Wait for the job's end\"\n"
                   "  DELAY 0.1\n"
                   "  OPERATION Get-Job-Attributes\n"
                   "  GROUP operation-attributes-tag\n"
                   "  ATTR charset attributes-charset utf-8\n"
                   "  ATTR naturalLanguage attributes-natural-language en\n"
                   "  ATTR uri printer-uri $uri\n"
                   "  ATTR integer job-id $job-id\n"
                   "  ATTR name requesting-user-name test\n"
                   "  STATUS successful-ok\n"
                   "  EXPECT job-state WITH-VALUE >6 REPEAT-NO-MATCH REPEAT-LIMIT 1200\n"
                   "  DISPLAY job-state\n"
                   "  DISPLAY job-state-message\n"
                   "}\n");
  RunOptions options;
  // Must stay above the polling time: 1200 repeats 0.1 seconds apart are about 120 seconds.
  options.timeLimitSeconds = 180;
  const RunResult r =
      runProgram("/usr/bin/ipptool", {"-T", "30", "-t", uri, folder.file("print.test")}, options);
  PrintedJob printed;
  printed.report = describeRun(r);
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    // Only the first request's result line counts here, so a job that was accepted but later
    // aborted still has accepted true. Without such a line it stays false.
    if (line.find("Print the document") != std::string::npos) {
      printed.accepted = line.find("[PASS]") != std::string::npos;
    }
  }
  // Polling can display the state more than once, hence the last value.
  printed.state = lastDisplayed(r.out, "job-state");
  printed.message = lastDisplayed(r.out, "job-state-message");
  return printed;
}

}  // namespace kantero::testing
