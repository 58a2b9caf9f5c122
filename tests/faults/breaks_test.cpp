// SPDX-License-Identifier: Apache-2.0
// Ctrl-C and its kin while a converter runs or a converted picture prints:
// the run ends at once by the signal, the converter ends with it, the page
// is not ejected, and the private temporary folder is gone.
//
// The converter is a stand-in script beside a copy of kantero, which looks
// for converters in its own folder first.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <string>
#include <vector>

#include "faults/faults.h"

namespace kantero::testing {
namespace {

// A folder with app/kantero, app/JPG_ZUNO.EXE (the script given), the
// picture PIC.JPG (never read by the script) and tmp/.
struct ConverterFolder {
  TempFolder folder;
  explicit ConverterFolder(const std::string& script) {
    mkdir(folder.file("app").c_str(), 0755);
    mkdir(folder.file("tmp").c_str(), 0755);
    folder.write("app/kantero", readFile(kanteroProgram()));
    chmod(folder.file("app/kantero").c_str(), 0755);
    folder.write("app/JPG_ZUNO.EXE", "#!/bin/sh\n" + script);
    chmod(folder.file("app/JPG_ZUNO.EXE").c_str(), 0755);
    folder.write("PIC.JPG", "a picture only the stand-in converter sees");
  }
  std::string kantero() const { return folder.file("app/kantero"); }
  RunOptions options(const std::string& printer) const {
    RunOptions o = kanteroOptions(folder.path(), printer, folder.file("tmp"));
    o.environment["PATH"] = "/usr/bin:/bin";
    return o;
  }
};

// Waits until the file holds a line, written whole (the script moves it
// into place).
std::string waitForFile(const TempFolder& folder, const std::string& name, double seconds = 20) {
  double deadline = monotonicSeconds() + seconds;
  while (monotonicSeconds() < deadline) {
    std::string text = folder.read(name);
    if (!text.empty() && text.back() == '\n') return text;
    pauseMilliseconds(10);
  }
  return "";
}

bool processExists(pid_t pid) { return kill(pid, 0) == 0 || errno != ESRCH; }

struct Break {
  const char* what;
  int signal;
  bool wholeGroup;  // as Ctrl-C at a terminal: kantero and the converter get it
};

const Break kBreaks[] = {
    {"Ctrl-C at the terminal", SIGINT, true}, {"SIGINT to kantero", SIGINT, false},
    {"SIGTERM to kantero", SIGTERM, false},   {"SIGHUP to kantero", SIGHUP, false},
    {"SIGQUIT to kantero", SIGQUIT, false},   {"SIGUSR1 to kantero", SIGUSR1, false},
    {"SIGUSR2 to kantero", SIGUSR2, false},   {"SIGALRM to kantero", SIGALRM, false},
};

// The converter says who it is, then sleeps far longer than the test waits.
// SIGKILL leaves kantero no time to clean up, but even then the converter
// does not go on without it.
TEST(Break, WhileTheConverterRunsEndsBothAndLeavesNoTemporaryFolder) {
  std::vector<Break> breaks(std::begin(kBreaks), std::end(kBreaks));
  breaks.push_back({"SIGKILL to kantero", SIGKILL, false});
  for (const Break& b : breaks) {
    SCOPED_TRACE(b.what);
    ConverterFolder job(
        "echo $$ > \"$FAULT_PID_FILE.part\" && mv \"$FAULT_PID_FILE.part\" \"$FAULT_PID_FILE\"\n"
        "exec sleep 60\n");
    RunOptions options = job.options(job.folder.file("printer.prn"));
    options.environment["FAULT_PID_FILE"] = job.folder.file("converter.pid");
    RunningProgram program(job.kantero(), {"-x40", "PIC.JPG"}, options);
    std::string pidText = waitForFile(job.folder, "converter.pid");
    ASSERT_FALSE(pidText.empty()) << "the converter never started: " << program.out();
    const pid_t converter = static_cast<pid_t>(std::stol(pidText));
    ASSERT_EQ(folderEntries(job.folder.file("tmp")).size(), 1u)
        << "no private folder while it runs";

    kill(b.wholeGroup ? -program.pid() : program.pid(), b.signal);
    RunResult r = program.finish(10);
    EXPECT_FALSE(r.timedOut) << "kantero waited for the converter";
    EXPECT_EQ(r.signal, b.signal) << describeRun(r);
    if (b.signal == SIGKILL) {
      // The kernel ends the converter with kantero; it is reaped by others.
      const double deadline = monotonicSeconds() + 10;
      while (processExists(converter) && monotonicSeconds() < deadline) pauseMilliseconds(20);
    } else {
      // kantero waited for the converter it ended, so not even a zombie is
      // left, and its private folder is gone.
      EXPECT_TRUE(folderEntries(job.folder.file("tmp")).empty())
          << "the private folder stays behind";
    }
    EXPECT_FALSE(processExists(converter)) << "the converter outlived kantero";
    if (processExists(converter)) kill(converter, SIGKILL);
    EXPECT_FALSE(job.folder.exists("printer.prn")) << "a broken run left a printer file";
    EXPECT_TRUE(endsWith(r.out, kPrompt + kPromptBlank)) << "a message after the break: " << r.out;
  }
}

// A converter that leaves files and a folder of its own beside its output:
// a break removes the whole private folder, with all it holds; and two
// breaks in quick succession, which come while the first one's clean-up
// runs, do not cut it short. Many files make that clean-up take its time.
TEST(Break, RemovesWhatTheConverterLeftBesideItsOutputAlsoWhenItComesTwice) {
  for (int round = 0; round < 8; ++round) {
    for (int breaks : {1, 2}) {
      SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(breaks) + " breaks");
      ConverterFolder job(
          "d=$(dirname \"$3\")\nmkdir \"$d/extra\" \"$d/extra/deeper\"\n"
          "i=0\nwhile [ $i -lt 600 ]; do : > \"$d/extra/f$i\"; i=$((i+1)); done\n"
          ": > \"$d/extra/deeper/g\"\n"
          "echo $$ > \"$FAULT_PID_FILE.part\" && mv \"$FAULT_PID_FILE.part\" \"$FAULT_PID_FILE\"\n"
          "exec sleep 60\n");
      RunOptions options = job.options(job.folder.file("printer.prn"));
      options.environment["FAULT_PID_FILE"] = job.folder.file("converter.pid");
      RunningProgram program(job.kantero(), {"-x40", "PIC.JPG"}, options);
      ASSERT_FALSE(waitForFile(job.folder, "converter.pid").empty()) << program.out();
      for (int k = 0; k < breaks; ++k) kill(-program.pid(), SIGINT);
      RunResult r = program.finish(10);
      EXPECT_EQ(r.signal, SIGINT) << describeRun(r);
      EXPECT_TRUE(folderEntries(job.folder.file("tmp")).empty())
          << "the private folder stays behind";
    }
  }
}

// Reads what the FIFO holds now, without waiting.
std::string drain(int fd) {
  std::string data;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    data.append(buffer, static_cast<size_t>(n));
  }
  return data;
}

// Reads from the FIFO until `bytes` have come or the time is up.
std::string readFifo(int fd, size_t bytes, double seconds = 20) {
  std::string data;
  double deadline = monotonicSeconds() + seconds;
  while (data.size() < bytes && monotonicSeconds() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(fd, buffer, std::min(sizeof buffer, bytes - data.size()));
    if (n > 0) data.append(buffer, static_cast<size_t>(n));
  }
  return data;
}

// The converter writes a large picture; the printer, a FIFO, takes the
// first few thousand bytes and then stops reading, so kantero waits in the
// middle of the page with the converted picture in its private folder.
TEST(Break, WhilePrintingAConvertedPictureEndsWithoutEjectAndLeavesNoTemporaryFolder) {
  for (const Break& b : kBreaks) {
    SCOPED_TRACE(b.what);
    ConverterFolder job("cp \"$FAULT_PICTURE\" \"$3\"\n");
    job.folder.write("big.KNP", knpGreyPicture(200, 150));
    const std::vector<std::string> arguments = {"-x2000", "-d4", "PIC.JPG"};

    RunOptions toFile = job.options(job.folder.file("printer.prn"));
    toFile.environment["FAULT_PICTURE"] = job.folder.file("big.KNP");
    RunResult reference = runProgram(job.kantero(), arguments, toFile);
    ASSERT_EQ(reference.exitCode, 0) << describeRun(reference);
    const std::string whole = job.folder.read("printer.prn");
    ASSERT_GT(whole.size(), 200000u) << "the page must not fit the FIFO";

    const std::string fifo = job.folder.file("printer.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    RunOptions toFifo = job.options(fifo);
    toFifo.environment["FAULT_PICTURE"] = job.folder.file("big.KNP");
    RunningProgram program(job.kantero(), arguments, toFifo);
    std::string received = readFifo(reader, 5000);
    ASSERT_EQ(received.size(), 5000u) << program.out();
    // kantero fills the FIFO and stalls in a write to it.
    ASSERT_TRUE(program.waitUntilBlockedOn(SYS_write, fifo)) << program.out();
    EXPECT_EQ(folderEntries(job.folder.file("tmp")).size(), 1u)
        << "no private folder while it prints";

    kill(b.wholeGroup ? -program.pid() : program.pid(), b.signal);
    RunResult r = program.finish(10);
    received += drain(reader);
    close(reader);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.signal, b.signal) << describeRun(r);
    EXPECT_TRUE(folderEntries(job.folder.file("tmp")).empty()) << "the private folder stays behind";
    // What came is the start of the page, without its end or the eject.
    EXPECT_LT(received.size(), whole.size());
    EXPECT_TRUE(whole.compare(0, received.size(), received) == 0);
    EXPECT_FALSE(endsWith(received, kEject));
    EXPECT_EQ(r.out.find(kFinished), std::string::npos) << r.out;
  }
}

}  // namespace
}  // namespace kantero::testing
