// SPDX-License-Identifier: Apache-2.0
// A kantero-printer-app server of the test's own: started on a free
// loopback port, with its state, control socket, spool and log in a
// private folder (PAPPL keeps state and socket under SNAP_COMMON when it is
// set, so the test sets it), TLS off, and printers whose file:// device
// writes one file per job into the folder's out/, named after the job.
// The destructor stops the server by its process id.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_folder.h"

namespace kantero::testing {

// The built program.
std::string printerApplicationProgram();

// A TCP port on 127.0.0.1 that nothing listens on now.
int freeLoopbackPort();

class PrinterApplication {
 public:
  // Starts the server with the standard test options and `options` (more
  // "-o", "NAME=VALUE" arguments); problem() says why when it does not run.
  explicit PrinterApplication(std::vector<std::string> options = {});
  ~PrinterApplication();
  PrinterApplication(const PrinterApplication&) = delete;
  PrinterApplication& operator=(const PrinterApplication&) = delete;

  // Empty while the server runs as it should.
  const std::string& problem() const { return problem_; }
  int port() const { return port_; }
  pid_t pid() const { return server_ ? server_->pid() : -1; }
  const TempFolder& folder() const { return folder_; }
  // Where the printers added with outDevice() write their jobs.
  std::string outFolder() const { return folder_.file("out"); }
  std::string outDevice() const { return "file://" + outFolder(); }
  // What a printer wrote for the job of that name.
  std::string printed(const std::string& jobName) const;
  std::string uri(const std::string& printer) const;
  // The server's log.
  std::string log() const { return folder_.read("log.txt"); }
  // Its last lines (about the last 4000 bytes), for assertion messages.
  std::string logTail() const;

  // The environment of the server and of its sub-commands.
  RunOptions options(double seconds = 60) const;
  // Runs a sub-command (add, jobs, ...) against this server.
  RunResult command(const std::vector<std::string>& arguments, double seconds = 60) const;
  // Adds a printer; "" when it was added, else why not.
  std::string addPrinter(const std::string& name, const std::string& driver,
                         const std::string& deviceUri) const;

  // Stops the server: SIGTERM, then SIGKILL after `seconds`. True when
  // SIGTERM alone ended it.
  bool stop(double seconds = 10);
  // Starts it again on the same folders and port.
  void start();

 private:
  void launch();

  TempFolder folder_;
  std::vector<std::string> extraOptions_;
  int port_ = 0;
  std::unique_ptr<RunningProgram> server_;
  std::string problem_;
};

// How a job printed with ipptool ended.
struct PrintedJob {
  bool accepted = false;  // Print-Job was answered successful-ok
  std::string state;      // the last job-state (completed, aborted, canceled)
  std::string message;    // the last job-state-message
  std::string report;     // ipptool's output, for assertion messages
};

// Prints `file` (document-format `format`) on the printer at uri with
// ipptool, as job `jobName` with the job attributes `attributes` (ipptool
// ATTR lines such as "keyword print-quality 5"), and waits for its end.
PrintedJob printWithIpptool(const std::string& uri, const std::string& file,
                            const std::string& format, const std::string& jobName,
                            const std::vector<std::string>& attributes = {});

}  // namespace kantero::testing
