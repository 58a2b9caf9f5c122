// SPDX-License-Identifier: Apache-2.0
// Picture and table files that cannot be read as they should: a folder
// where the file should be, a file the user may not read, and a picture
// that a FIFO feeds in pieces and may cut off. Each run must end with the
// message of that file and its exit code, with nothing sent to the printer
// but what came before the fault.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "faults/faults.h"
#include "support/pseudo_terminal.h"

namespace kantero::testing {
namespace {

// Every input of a run, readable: a grey KNP picture, a raw RGB picture
// with its size file, dither and density files for the KNP picture, and a
// JPEG picture. out/ takes the printer file and the temporary folders, and
// anyone may write there, so that a run as another user can print.
struct InputFolder {
  TempFolder folder;
  InputFolder() {
    chmod(folder.path().c_str(), 0755);
    folder.write("PIC.KNP", knpGreyPicture(48, 36));
    folder.write("PIC.Q0", rawRgbPicture(20, 10));
    folder.write("PIC.fal", "size\n20 10\n");
    std::string dither, density;
    for (int k = 0; k < 64; ++k) dither += std::to_string(k * 37 % 64) + "\n";
    for (int k = 0; k < 256; ++k) density += std::to_string(255 - k) + " ";
    folder.write("PIC.dth", dither);
    folder.write("PIC.gma", density);
    folder.write("PIC.JPG", readFile(samplesFolder() + "/jpeg/libjpeg-turbo/testimggray.jpg"));
    mkdir(folder.file("out").c_str(), 0777);
    chmod(folder.file("out").c_str(), 0777);
    mkdir(folder.file("out/tmp").c_str(), 0777);
    chmod(folder.file("out/tmp").c_str(), 0777);
  }
  RunOptions options() const {
    return kanteroOptions(folder.path(), folder.file("out/printer.prn"), folder.file("out/tmp"));
  }
};

struct Unreadable {
  const char* what;
  const char* file;  // the file that cannot be read
  std::vector<std::string> arguments;
  std::string message;
  int exitCode;
  bool afterPrinter;  // the printer has been readied and reset before
};

const Unreadable kUnreadable[] = {
    {"KNP picture", "PIC.KNP", {"-x40", "PIC.KNP"}, msg::kTempOpen, 2, true},
    {"size file", "PIC.fal", {"-x40", "PIC.Q0"}, msg::kFalOpen, 4, true},
    {"raw pixels", "PIC.Q0", {"-x40", "PIC.Q0"}, msg::kQ0Open, 2, true},
    {"dither file", "PIC.dth", {"-d0", "-x40", "PIC.KNP"}, msg::kDitherOpen, 4, false},
    {"density file", "PIC.gma", {"-g0", "-x40", "PIC.KNP"}, msg::kGammaOpen, 4, false},
    {"JPEG picture", "PIC.JPG", {"-x40", "PIC.JPG"}, msg::kJpgMissing, 4, true},
};

RunResult runKantero(const InputFolder& input, const std::vector<std::string>& arguments,
                     void (*prepareChild)() = nullptr) {
  RunningProgram program(kanteroProgram(), arguments, input.options(), prepareChild);
  return program.finish(60);
}

void expectRefused(const InputFolder& input, const Unreadable& c, const RunResult& r) {
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, c.exitCode) << describeRun(r);
  const std::string screen =
      kBanner + (c.afterPrinter ? kPrompt + kPromptBlank : "") + c.message + "\n";
  EXPECT_EQ(r.out, screen);
  // A printer file is written whole or not at all.
  EXPECT_FALSE(input.folder.exists("out/printer.prn")) << "a refused run left a printer file";
  EXPECT_TRUE(folderEntries(input.folder.file("out/tmp")).empty())
      << "a temporary folder stays behind";
}

// First the run with every file in place prints, so that each failure
// below comes from its one file alone.
TEST(UnreadableInput, EveryRunPrintsWithItsFilesInPlace) {
  for (const Unreadable& c : kUnreadable) {
    SCOPED_TRACE(c.what);
    InputFolder input;
    RunResult r = runKantero(input, c.arguments, geteuid() == 0 ? becomeNobody : nullptr);
    EXPECT_EQ(r.exitCode, 0) << describeRun(r);
    EXPECT_TRUE(endsWith(input.folder.read("out/printer.prn"), kEject));
  }
}

TEST(UnreadableInput, FolderWhereTheFileShouldBe) {
  for (const Unreadable& c : kUnreadable) {
    SCOPED_TRACE(c.what);
    InputFolder input;
    ASSERT_EQ(unlink(input.folder.file(c.file).c_str()), 0);
    ASSERT_EQ(mkdir(input.folder.file(c.file).c_str(), 0755), 0);
    expectRefused(input, c, runKantero(input, c.arguments));
  }
}

// As root, the run drops to the user nobody, so that the permissions hold.
TEST(UnreadableInput, FileTheUserMayNotRead) {
  for (const Unreadable& c : kUnreadable) {
    SCOPED_TRACE(c.what);
    InputFolder input;
    ASSERT_EQ(chmod(input.folder.file(c.file).c_str(), 0), 0);
    expectRefused(input, c,
                  runKantero(input, c.arguments, geteuid() == 0 ? becomeNobody : nullptr));
  }
}

// Opens the FIFO for writing once the program has opened it for reading.
int openFifoForWriting(const std::string& path, double seconds = 20) {
  double deadline = monotonicSeconds() + seconds;
  while (monotonicSeconds() < deadline) {
    int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      return fd;
    }
    if (errno != ENXIO) return -1;
    pauseMilliseconds(10);
  }
  return -1;
}

// Writes bytes in pieces of growing size with pauses between, so that the
// reader's reads return short; stops after `cut` bytes.
void feed(int fd, const std::string& bytes, size_t cut) {
  size_t end = std::min(cut, bytes.size());
  size_t piece = 5;
  for (size_t at = 0; at < end; at += piece, piece = std::min<size_t>(piece * 3, 4096)) {
    size_t n = std::min(piece, end - at);
    if (write(fd, bytes.data() + at, n) != static_cast<ssize_t>(n)) return;
    pauseMilliseconds(15);
  }
}

struct Fed {
  const char* what;
  const char* file;  // the file the FIFO stands for
  std::string content;
  size_t cut;  // bytes fed before the FIFO closes; npos: all of them
  std::vector<std::string> arguments;
  std::string message;  // empty: printed
  int exitCode;
  bool rowsBeforeCut;
};

// A FIFO in place of the picture file: the run sees the file grow piece by
// piece, and then end where the writer stops. A whole picture prints
// exactly as from a regular file; one that ends early ends the run with the
// file's message, after the rows it held. The printer is standard output
// here, which takes the stream as it comes (the texts then go to standard
// error), so that the rows sent before the cut can be seen.
TEST(FedInput, PictureFromAFifoPrintsWholeOrEndsWhereItIsCut) {
  signal(SIGPIPE, SIG_IGN);  // a run that stops reading must not end the test
  const std::string grey = knpGreyPicture(48, 36);
  const std::string palette = knpPalettePicture(30, 20);
  const std::string raw = rawRgbPicture(20, 10);
  const size_t all = std::string::npos;
  const std::vector<std::string> knp = {"-x96", "-d4", "PIC.KNP"};
  const std::vector<std::string> q0 = {"-x60", "-d3", "PIC.Q0"};
  const Fed cases[] = {
      {"grey picture", "PIC.KNP", grey, all, knp, "", 0, true},
      {"palette picture", "PIC.KNP", palette, all, knp, "", 0, true},
      {"raw picture", "PIC.Q0", raw, all, q0, "", 0, true},
      {"cut in the header", "PIC.KNP", grey, 7, knp, msg::kTempRead, 4, false},
      {"cut in the palette", "PIC.KNP", palette, 12 + 400, knp, msg::kTempRead, 4, false},
      {"cut in the rows", "PIC.KNP", grey, 12 + 48 * 20 + 17, knp, msg::kTempEnded, 3, true},
      {"cut after the palette", "PIC.KNP", palette, 780, knp, msg::kTempEnded, 3, false},
      {"raw picture cut in the rows", "PIC.Q0", raw, 3 * 20 * 6 + 11, q0, msg::kQ0Ended, 3, true},
      {"raw picture empty", "PIC.Q0", raw, 0, q0, msg::kQ0Ended, 3, false},
  };
  for (const Fed& c : cases) {
    SCOPED_TRACE(c.what);
    // What the printer gets from the whole picture in a regular file.
    InputFolder regular;
    regular.folder.write(c.file, c.content);
    RunResult reference = runKantero(regular, c.arguments);
    ASSERT_EQ(reference.exitCode, 0) << describeRun(reference);
    const std::string whole = regular.folder.read("out/printer.prn");

    InputFolder input;
    ASSERT_EQ(unlink(input.folder.file(c.file).c_str()), 0);
    ASSERT_EQ(mkfifo(input.folder.file(c.file).c_str(), 0600), 0);
    RunOptions options = input.options();
    options.environment["KANTERO_PRINTER"] = "-";
    RunningProgram program(kanteroProgram(), c.arguments, options);
    int fd = openFifoForWriting(input.folder.file(c.file));
    ASSERT_GE(fd, 0) << "kantero never opened the picture";
    feed(fd, c.content, c.cut);
    close(fd);
    RunResult r = program.finish(60);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitCode, c.exitCode) << describeRun(r);
    const std::string& printed = r.out;
    const std::string& screen = r.err;
    if (c.message.empty()) {
      EXPECT_EQ(screen, reference.out);
      EXPECT_TRUE(printed == whole) << "the page differs from the page of a regular file";
      continue;
    }
    // The message follows the prompt or the last progress line.
    EXPECT_TRUE(endsWith(screen, "\r" + c.message + "\n")) << screen;
    // The rows before the cut, as the whole picture has them, and no eject;
    // a cut before the first row leaves the reset alone.
    EXPECT_TRUE(whole.compare(0, printed.size(), printed) == 0);
    EXPECT_FALSE(endsWith(printed, kEject));
    if (c.rowsBeforeCut) {
      EXPECT_GT(printed.size(), kReset.size());
    } else {
      EXPECT_EQ(printed, kReset);
    }
  }
}

// A read that fails in the middle of the rows (the picture comes through a
// pseudo-terminal that hangs up while kantero waits for the next rows) ends
// the run with the file's read-error message and exit code 3, after the
// rows it had, without the eject, in either charset.
TEST(FedInput, ReadThatFailsInTheRowsEndsWithTheReadErrorMessage) {
  signal(SIGPIPE, SIG_IGN);
  const std::string grey = knpGreyPicture(48, 36);
  const std::string raw = rawRgbPicture(20, 10);
  struct Case {
    const char* what;
    const char* file;
    std::string fed;  // what comes before the read that fails
    std::vector<std::string> arguments;
    const char* message;
  };
  const Case cases[] = {
      {"KNP picture",
       "PIC.KNP",
       grey.substr(0, 12 + 48 * 20 + 17),
       {"-x96", "-d4", "PIC.KNP"},
       msg::kTempReadError},
      {"raw picture",
       "PIC.Q0",
       raw.substr(0, 3 * 20 * 6 + 11),
       {"-x60", "-d3", "PIC.Q0"},
       msg::kQ0ReadError},
  };
  for (const Case& c : cases) {
    for (Charset charset : {Charset::kUtf8, Charset::kShiftJis}) {
      SCOPED_TRACE(std::string(c.what) + ", " + charsetName(charset));
      InputFolder input;
      PseudoTerminal terminal;
      ASSERT_EQ(unlink(input.folder.file(c.file).c_str()), 0);
      ASSERT_EQ(symlink(terminal.path().c_str(), input.folder.file(c.file).c_str()), 0);
      ASSERT_TRUE(terminal.write(c.fed));
      RunOptions options = input.options();
      options.environment["KANTERO_PRINTER"] = "-";
      options.environment["LC_ALL"] = localeOf(charset);
      RunningProgram program(kanteroProgram(), c.arguments, options);
      const bool waited = program.waitUntilBlockedOn(SYS_read, terminal.path());
      terminal.hangUp();
      RunResult r = program.finish(60);
      ASSERT_TRUE(waited) << "kantero never waited for the rest of the picture\n" << describeRun(r);
      EXPECT_EQ(r.signal, 0);
      EXPECT_EQ(r.exitCode, 3) << describeRun(r);
      // The message follows the last progress line.
      EXPECT_TRUE(endsWith(r.err, "\r" + line(charset, c.message))) << r.err;
      EXPECT_GT(r.out.size(), kReset.size()) << "rows were printed before the failure";
      EXPECT_FALSE(endsWith(r.out, kEject));
    }
  }
}

}  // namespace
}  // namespace kantero::testing
