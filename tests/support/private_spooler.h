// SPDX-License-Identifier: Apache-2.0
// A cupsd of the test's own, for the tests that print through a real
// spooler: started as root with folders of its own, reachable only through
// a local socket, and stopped by its process id when the test ends.
#pragma once

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "gtest/gtest.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace kantero::testing {

// The CUPS programs live in sbin; PATH may not name it.
inline std::string findTool(const std::string& name) {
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

// What a test adds to the spooler's own programs and files, as a package
// that installs into /usr/lib/cups and /usr/share/cups would.
struct SpoolerAdditions {
  std::string filter;      // a program, copied into ServerBin/filter under its own name
  std::string driverFile;  // a .drv file, copied into DataDir/drv under its own name
  // More programs for ServerBin/filter, and MIME rules (.types files) for
  // DataDir/mime, each under its own name.
  std::vector<std::string> moreFilters = {};
  std::vector<std::string> mimeTypes = {};
};

// A cupsd of the test's own. Its configuration, spool, cache, state and
// logs live in a private folder; ServerBin is a folder of links to the
// entries of /usr/lib/cups, and DataDir /usr/share/cups, unless additions
// ask for a filter or a driver file: then the folder they go in is a
// private one that links every entry of the system's folder and holds a
// copy of the addition. It listens only on DIR/state/cups.sock. The
// destructor stops it by its process id (and its backends with it).
class PrivateSpooler {
  static constexpr const char* kServerBinEntries[] = {"backend", "filter",   "cgi-bin", "daemon",
                                                      "monitor", "notifier", "driver"};

 public:
  explicit PrivateSpooler(const SpoolerAdditions& additions = {}) {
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
      if (std::string(entry) == "filter" && !additions.filter.empty()) continue;
      const std::string link = d + "/bin/" + entry;
      if (symlink(("/usr/lib/cups/" + std::string(entry)).c_str(), link.c_str()) != 0) {
        problem_ = "cannot link " + link;
        return;
      }
    }
    std::string dataDir = "/usr/share/cups";
    if (!additions.filter.empty()) {
      std::vector<std::string> filters = {additions.filter};
      filters.insert(filters.end(), additions.moreFilters.begin(), additions.moreFilters.end());
      problem_ = addedFolder("/usr/lib/cups/filter", d + "/bin/filter", filters, 0755);
      if (!problem_.empty()) return;
    }
    if (!additions.driverFile.empty() || !additions.mimeTypes.empty()) {
      dataDir = d + "/data";
      problem_ = linkedFolder("/usr/share/cups", dataDir, {"drv", "mime"});
      if (problem_.empty()) {
        std::vector<std::string> drivers;
        if (!additions.driverFile.empty()) drivers.push_back(additions.driverFile);
        problem_ = addedFolder("/usr/share/cups/drv", dataDir + "/drv", drivers, 0644);
      }
      if (problem_.empty()) {
        problem_ =
            addedFolder("/usr/share/cups/mime", dataDir + "/mime", additions.mimeTypes, 0644);
      }
      if (!problem_.empty()) return;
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
        "DataDir " + dataDir,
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
      pauseMilliseconds(50);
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
  // configuration (the client then says it cannot connect, or, when the
  // connection went in the middle of a request, "Bad file descriptor");
  // such a run is tried again, for a few seconds at most.
  RunResult tool(const std::string& name, std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"-h", socket_});
    double deadline = monotonicSeconds() + 10;
    for (;;) {
      RunResult r = runProgram(findTool(name), arguments, clientOptions(20));
      const std::string said = r.err + r.out;
      bool notConnected =
          r.exitCode != 0 && (said.find("connect") != std::string::npos ||
                              said.find("Bad file descriptor") != std::string::npos);
      if (!notConnected || monotonicSeconds() > deadline) return r;
      pauseMilliseconds(50);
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

  // Makes the folder `to`, open to all, with a link to every entry of
  // `from` but those named in `except`; an empty string when it could.
  static std::string linkedFolder(const std::string& from, const std::string& to,
                                  const std::vector<std::string>& except = {}) {
    if (mkdir(to.c_str(), 0755) != 0) return "cannot make " + to;
    chmod(to.c_str(), 0755);
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator(from, failed)) {
      const std::string name = entry.path().filename().string();
      if (std::find(except.begin(), except.end(), name) != except.end()) continue;
      if (symlink(entry.path().c_str(), (to + "/" + name).c_str()) != 0) {
        return "cannot link " + to + "/" + name;
      }
    }
    return failed ? "cannot read " + from : "";
  }

  // linkedFolder, then a root-owned copy of each file in it with `mode`.
  static std::string addedFolder(const std::string& from, const std::string& to,
                                 const std::vector<std::string>& files, mode_t mode) {
    std::string problem = linkedFolder(from, to);
    if (!problem.empty()) return problem;
    for (const std::string& file : files) {
      const std::string copy = to + "/" + std::filesystem::path(file).filename().string();
      unlink(copy.c_str());
      try {
        writeFile(copy, readFile(file));
      } catch (const std::exception& e) {
        return std::string("cannot copy ") + file + ": " + e.what();
      }
      chmod(copy.c_str(), mode);
    }
    return "";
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

}  // namespace kantero::testing
