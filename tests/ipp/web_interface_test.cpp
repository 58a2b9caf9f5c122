// SPDX-License-Identifier: Apache-2.0
// The printer application's web interface in a real browser (headless
// Chromium): screenshots of the main page and of a printer's page, and its
// "Print Test Page" button, pressed in the browser, printing kantero's grey
// ramp: the bytes of `kantero -t2`.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/printer_application.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace kantero::testing {
namespace {

constexpr const char* kChromium = "/usr/bin/chromium";

std::vector<std::string> browserArguments(const TempFolder& profile) {
  return {"--headless", "--disable-gpu", "--no-sandbox", "--user-data-dir=" + profile.path(),
          "--window-size=1200,1400"};
}

// Headless Chromium driven through its DevTools protocol over a pipe
// (--remote-debugging-pipe: commands go in on descriptor 3, answers come
// out on 4, each a JSON text ended by a NUL byte).
class Browser {
 public:
  Browser() {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      dup2(in[0], 3);
      dup2(out[1], 4);
      const int null = ::open("/dev/null", O_RDWR);
      dup2(null, 1);
      dup2(null, 2);
      std::vector<std::string> arguments = browserArguments(profile_);
      arguments.insert(arguments.begin(), kChromium);
      arguments.push_back("--remote-debugging-pipe");
      std::vector<char*> argv;
      for (std::string& a : arguments) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(kChromium, argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    commands_ = in[1];
    answers_ = out[0];
  }
  ~Browser() {
    if (pid_ > 0) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (commands_ >= 0) close(commands_);
    if (answers_ >= 0) close(answers_);
  }

  bool started() const { return pid_ > 0 && commands_ >= 0; }

  // Sends a command (params: a JSON object) and gives its answer, "" when
  // none came within the limit.
  std::string call(const std::string& method, const std::string& params,
                   const std::string& session = "") {
    const int id = ++lastId_;
    std::string message = "{\"id\":" + std::to_string(id) + ",";
    if (!session.empty()) message += "\"sessionId\":\"" + session + "\",";
    message += "\"method\":\"" + method + "\",\"params\":" + params + "}";
    message.push_back('\0');
    if (write(commands_, message.data(), message.size()) != static_cast<ssize_t>(message.size())) {
      return "";
    }
    const std::string mark = "{\"id\":" + std::to_string(id) + ",";
    const double deadline = monotonicSeconds() + 30;
    while (monotonicSeconds() < deadline) {
      for (size_t end; (end = pending_.find('\0')) != std::string::npos;) {
        std::string answer = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        if (answer.compare(0, mark.size(), mark) == 0) return answer;
      }
      pollfd p{answers_, POLLIN, 0};
      if (poll(&p, 1, 200) <= 0) continue;
      char buffer[65536];
      const ssize_t n = read(answers_, buffer, sizeof buffer);
      if (n <= 0) return "";
      pending_.append(buffer, static_cast<size_t>(n));
    }
    return "";
  }

  // The string value of "name" in a JSON answer.
  static std::string valueOf(const std::string& answer, const std::string& name) {
    const std::string key = "\"" + name + "\":\"";
    const size_t at = answer.find(key);
    if (at == std::string::npos) return "";
    const size_t from = at + key.size();
    return answer.substr(from, answer.find('"', from) - from);
  }

  // Opens url in a tab of its own and gives the session that talks to it.
  std::string open(const std::string& url) {
    const std::string target =
        valueOf(call("Target.createTarget", "{\"url\":\"" + url + "\"}"), "targetId");
    if (target.empty()) return "";
    return valueOf(
        call("Target.attachToTarget", "{\"targetId\":\"" + target + "\",\"flatten\":true}"),
        "sessionId");
  }

  // Evaluates a JavaScript expression (no double quotes in it) in the tab.
  std::string evaluate(const std::string& session, const std::string& expression) {
    return call("Runtime.evaluate",
                "{\"expression\":\"" + expression + "\",\"returnByValue\":true}", session);
  }

 private:
  TempFolder profile_;
  pid_t pid_ = -1;
  int commands_ = -1;
  int answers_ = -1;
  int lastId_ = 0;
  std::string pending_;
};

// Waits (up to 30 s) until the tab shows url, loaded: a new tab is
// "complete" on its blank page before it has gone to the address.
bool waitForPage(Browser& browser, const std::string& session, const std::string& url) {
  const double deadline = monotonicSeconds() + 30;
  while (monotonicSeconds() < deadline) {
    const std::string state =
        browser.evaluate(session, "location.href + ' ' + document.readyState");
    if (state.find(url + " complete") != std::string::npos) return true;
    pauseMilliseconds(100);
  }
  return false;
}

class WebInterface : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(access(kChromium, X_OK), 0) << "no Chromium";
    ASSERT_TRUE(app_.problem().empty()) << app_.problem();
    ASSERT_EQ(app_.addPrinter("kantero", "kantero_300dpi", app_.outDevice()), "");
  }
  std::string page(const std::string& path) const {
    return "http://localhost:" + std::to_string(app_.port()) + path;
  }
  PrinterApplication app_;
};

// The screenshots are kept in the build folder (tests/screenshots/) for a
// person to look at.
TEST_F(WebInterface, ScreenshotsOfTheMainPageAndThePrintersPage) {
  const std::string folder = binFolder() + "/../tests/screenshots";
  mkdir(folder.c_str(), 0755);
  for (const char* path : {"/", "/kantero/"}) {
    SCOPED_TRACE(path);
    const std::string file = folder + (std::string(path) == "/" ? "/main.png" : "/printer.png");
    unlink(file.c_str());
    TempFolder profile;
    std::vector<std::string> arguments = browserArguments(profile);
    arguments.push_back("--screenshot=" + file);
    arguments.push_back(page(path));
    const RunResult screenshot = runProgram(kChromium, arguments);
    ASSERT_EQ(screenshot.exitCode, 0) << describeRun(screenshot);
    const std::string png = readFile(file);
    ASSERT_GT(png.size(), 10000u) << "an empty screenshot";
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  }
}

// What the pages say, as the browser shows them: the printer, its test
// page button, the halftone option with its choices and the papers of
// kantero's own sizes under their names.
TEST_F(WebInterface, ThePagesShowThePrinterItsOptionsAndItsPapers) {
  Browser browser;
  ASSERT_TRUE(browser.started());
  struct Page {
    const char* path;
    std::vector<const char*> shows;
  };
  const Page pages[] = {
      {"/", {"kantero", "Kantero 300dpi"}},
      {"/kantero/", {"Print Test Page", "Identify Printer", "Kantero 300dpi"}},
      {"/kantero/printing", {"Halftoning", "Error diffusion", "Threshold", "High"}},
      {"/kantero/media", {"Paper 1 (2500 x 2900 dots)", "Postcard Long Edge", "JIS B5"}},
  };
  for (const Page& p : pages) {
    SCOPED_TRACE(p.path);
    const std::string session = browser.open(page(p.path));
    ASSERT_FALSE(session.empty());
    ASSERT_TRUE(waitForPage(browser, session, page(p.path))) << "the page did not load";
    const std::string text =
        browser.evaluate(session, "document.body.innerText + document.body.innerHTML");
    for (const char* words : p.shows) EXPECT_NE(text.find(words), std::string::npos) << words;
  }
}

TEST_F(WebInterface, ThePrintTestPageButtonPrintsKanterosGreyRamp) {
  Browser browser;
  ASSERT_TRUE(browser.started());
  const std::string session = browser.open(page("/kantero/"));
  ASSERT_FALSE(session.empty());
  ASSERT_TRUE(waitForPage(browser, session, page("/kantero/")))
      << "the printer's page did not load";
  const std::string clicked =
      browser.evaluate(session,
                       "[...document.querySelectorAll('input[type=submit]')]"
                       ".find(b => b.value === 'Print Test Page').click() || 'pressed'");
  ASSERT_NE(clicked.find("pressed"), std::string::npos) << clicked;

  // The test page job prints the ramp into the printer's folder.
  const double deadline = monotonicSeconds() + 60;
  std::string printed;
  while (printed.empty()) {
    ASSERT_LT(monotonicSeconds(), deadline) << app_.logTail();
    for (const std::string& name : folderEntries(app_.outFolder())) {
      printed = readFile(app_.outFolder() + "/" + name);
    }
    pauseMilliseconds(100);
  }
  pauseMilliseconds(300);
  for (const std::string& name : folderEntries(app_.outFolder())) {
    printed = readFile(app_.outFolder() + "/" + name);
  }

  TempFolder folder;
  mkdir(folder.file("tmp").c_str(), 0700);
  const RunResult ramp =
      runProgram(kanteroProgram(), {"-t2"},
                 kanteroOptions(folder.path(), folder.file("ramp.prn"), folder.file("tmp")));
  ASSERT_EQ(ramp.exitCode, 0) << describeRun(ramp);
  EXPECT_TRUE(printed == folder.read("ramp.prn"))
      << printed.size() << " bytes printed, " << folder.read("ramp.prn").size() << " by kantero";
}

}  // namespace
}  // namespace kantero::testing
