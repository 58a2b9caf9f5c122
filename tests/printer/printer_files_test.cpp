// SPDX-License-Identifier: Apache-2.0
// A printer that is a regular file is written whole or not at all: the
// built kantero, run as a user would, on runs that end without a page, on
// printers that are the run's own inputs, on files under /dev/, on two runs
// printing to one file, and with the stream on standard output.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "printer/print_jobs.h"
#include "support/bytes.h"
#include "support/pictures.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace kantero::testing {
namespace {

std::set<std::string> names(const std::string& folder) {
  const std::vector<std::string> entries = folderEntries(folder);
  return std::set<std::string>(entries.begin(), entries.end());
}

// A raw RGB picture of width x height and its size file, saying size
// (which may not be the picture's).
void writeRawPicture(const TempFolder& folder, const std::string& stem, int width, int height,
                     const std::string& size) {
  folder.write(stem + ".Q0", rawRgbPicture(width, height));
  folder.write(stem + ".fal", "size\n" + size + "\n");
}

// How a run is set up to end without a page, beyond its arguments.
enum class Setting {
  kPlain,              // the arguments alone make it fail
  kFullDisk,           // the printer file cannot grow beyond 3000 bytes
  kBreakMidPage,       // its picture comes through a FIFO; Ctrl-C mid-page
  kCrashingConverter,  // lone/kantero, with only a crashing converter on PATH
};

// One way a run ends without a page.
struct Ending {
  const char* name;
  std::vector<std::string> arguments;
  int exitCode;  // or -signal for a run that a signal ends
  Setting setting = Setting::kPlain;
};

// Runs kantero in folder with the printer printer.out, set up as the
// ending asks, with prepareChild (nullptr for none) run in the child. For
// kCrashingConverter the folder holds lone/kantero, a copy with no
// converter beside it, and converters/JPG_ZUNO.EXE, which crashes.
RunResult runEnding(const TempFolder& folder, const Ending& ending,
                    void (*prepareChild)() = nullptr) {
  RunOptions options = printerOptions(folder.file("printer.out"), folder, 60);
  options.environment["TMP"] = folder.file("tmp");
  options.environment["TMPDIR"] = folder.file("tmp");
  if (ending.setting == Setting::kFullDisk) {
    options.fileSizeLimit = 3000;
    options.timeLimitSeconds = 30;
    return RunningProgram(kanteroProgram(), ending.arguments, options, prepareChild).finish(30);
  }
  if (ending.setting == Setting::kBreakMidPage) {
    // The picture comes through a FIFO that stops after a few rows.
    unlink(folder.file("fed.KNP").c_str());
    mkfifo(folder.file("fed.KNP").c_str(), 0666);
    chmod(folder.file("fed.KNP").c_str(), 0666);
    RunningProgram program(kanteroProgram(), ending.arguments, options, prepareChild);
    int fd = open(folder.file("fed.KNP").c_str(), O_WRONLY);
    const std::string picture = knpGreyPicture(100, 80);
    EXPECT_EQ(write(fd, picture.data(), 12 + 100 * 20), 12 + 100 * 20);
    // Once kantero has read what the FIFO holds, it prints those rows and
    // waits in a read for the next: the middle of the page.
    EXPECT_TRUE(program.waitUntilBlockedOn(SYS_read, folder.file("fed.KNP"))) << program.out();
    kill(-program.pid(), SIGINT);
    RunResult r = program.finish();
    close(fd);
    return r;
  }
  if (ending.setting == Setting::kCrashingConverter) {
    options.environment["PATH"] = folder.file("converters");
    return RunningProgram(folder.file("lone/kantero"), ending.arguments, options, prepareChild)
        .finish(60);
  }
  return RunningProgram(kanteroProgram(), ending.arguments, options, prepareChild).finish(60);
}

// The ways a run ends without a page.
std::vector<Ending> endingsWithoutAPage() {
  return {
      {"the picture is missing", {"-x40", "missing.KNP"}, 2},
      {"the size file does not fit the picture", {"-x40", "short"}, 3},
      {"the height is beyond the page", {"-y3801", "wide"}, 2},
      {"a PNG named .jpg", {"-x40", "shot.jpg"}, 4},
      {"the disk is full", {"-x400", "-d4", "PICTURE.KNP"}, 9, Setting::kFullDisk},
      {"Ctrl-C in the middle of the page",
       {"-x200", "-d4", "fed.KNP"},
       -SIGINT,
       Setting::kBreakMidPage},
      {"the converter crashes", {"-x40", "crash.jpg"}, 4, Setting::kCrashingConverter},
  };
}

// The files the endings use, readable by anyone, and the folder tmp/ that
// anyone may write to.
void prepareEndingFolder(const TempFolder& folder) {
  preparePictureFolder(folder);
  mkdir(folder.file("tmp").c_str(), 0777);
  chmod(folder.file("tmp").c_str(), 0777);
  writeRawPicture(folder, "short", 20, 10, "20 30");
  writeRawPicture(folder, "wide", 40, 10, "40 10");
  folder.write("shot.jpg", readFile(samplesFolder() + "/png/pngsuite/basn0g01.png"));
  folder.write("crash.jpg", "any");
  mkdir(folder.file("lone").c_str(), 0755);
  mkdir(folder.file("converters").c_str(), 0755);
  std::filesystem::copy_file(kanteroProgram(), folder.file("lone/kantero"));
  chmod(folder.file("lone/kantero").c_str(), 0755);
  folder.write("converters/JPG_ZUNO.EXE", "#!/bin/sh\nkill -SEGV $$\n");
  chmod(folder.file("converters/JPG_ZUNO.EXE").c_str(), 0755);
  chmod(folder.path().c_str(), 0755);
}

// Checks how the run ended: by its exit code, or by the signal it names
// as a negative number.
void expectEnding(const RunResult& r, const Ending& ending) {
  if (ending.exitCode < 0) {
    EXPECT_EQ(r.signal, -ending.exitCode) << r.out << r.err;
  } else {
    EXPECT_EQ(r.exitCode, ending.exitCode) << r.out << r.err;
  }
}

// Every run that ends without a page leaves the printer file as it was:
// the same bytes when it existed, absent when it did not; and no private
// file beside it.
TEST(PrinterFile, RunsThatEndWithoutAPageLeaveTheFileAsItWas) {
  for (const Ending& ending : endingsWithoutAPage()) {
    for (bool existed : {true, false}) {
      SCOPED_TRACE(std::string(ending.name) + (existed ? ", printer file there" : ", none"));
      TempFolder folder;
      prepareEndingFolder(folder);
      const std::string before = "the page of an earlier run\n";
      if (existed) folder.write("printer.out", before);
      const std::set<std::string> namesBefore = names(folder.path());

      RunResult r = runEnding(folder, ending);
      expectEnding(r, ending);
      EXPECT_EQ(folder.exists("printer.out"), existed);
      if (existed) {
        EXPECT_EQ(folder.read("printer.out"), before);
      }
      std::set<std::string> namesAfter = names(folder.path());
      namesAfter.erase("fed.KNP");
      std::set<std::string> expected = namesBefore;
      expected.erase("fed.KNP");
      EXPECT_EQ(namesAfter, expected) << "a private file stays behind";
      EXPECT_TRUE(names(folder.file("tmp")).empty()) << "a temporary folder stays behind";
    }
  }
}

// A folder that takes no new file, for a user it is closed to: the test's
// own folder made so (and the run's user nobody) when the test runs as
// root, else the folder closed to the test's user itself.
struct ClosedFolder {
  TempFolder folder;
  void (*asUser)() = geteuid() == 0 ? becomeNobody : nullptr;
  void close() const { chmod(folder.path().c_str(), geteuid() == 0 ? 0755 : 0555); }
  ~ClosedFolder() { chmod(folder.path().c_str(), 0755); }
};

// Where the folder takes no new file but the printer file may be written,
// the job is gathered elsewhere and copied in once it has ended: a page
// replaces the old content whole, longer or shorter than it was, in the
// same file (its inode and mode kept); every run that ends without a page
// leaves the old content.
TEST(PrinterFile, InAFolderThatTakesNoNewFileTheJobIsCopiedInWhenItHasEnded) {
  const std::string reference = fileDestinationBytes(printJobs()[1]);
  for (const std::string& before :
       {std::string(reference.size() + 5000, 'x'), std::string("short old page\n")}) {
    SCOPED_TRACE(std::to_string(before.size()) + " bytes before");
    ClosedFolder closed;
    prepareEndingFolder(closed.folder);
    closed.folder.write("printer.out", before);
    chmod(closed.folder.file("printer.out").c_str(), 0666);
    struct stat old;
    ASSERT_EQ(stat(closed.folder.file("printer.out").c_str(), &old), 0);
    closed.close();
    RunOptions options = printerOptions(closed.folder.file("printer.out"), closed.folder);
    options.environment["TMPDIR"] = closed.folder.file("tmp");
    RunResult r = RunningProgram(kanteroProgram(), printJobs()[1].arguments, options, closed.asUser)
                      .finish(60);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(closed.folder.read("printer.out") == reference);
    struct stat now;
    ASSERT_EQ(stat(closed.folder.file("printer.out").c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, old.st_ino);
    EXPECT_EQ(now.st_mode & 07777, 0666u);
    EXPECT_TRUE(names(closed.folder.file("tmp")).empty());
  }
  for (const Ending& ending : endingsWithoutAPage()) {
    SCOPED_TRACE(ending.name);
    ClosedFolder closed;
    prepareEndingFolder(closed.folder);
    const std::string before = "the page of an earlier run\n";
    closed.folder.write("printer.out", before);
    chmod(closed.folder.file("printer.out").c_str(), 0666);
    const std::set<std::string> namesBefore = names(closed.folder.path());
    closed.close();
    RunResult r = runEnding(closed.folder, ending, closed.asUser);
    expectEnding(r, ending);
    EXPECT_EQ(closed.folder.read("printer.out"), before);
    std::set<std::string> namesAfter = names(closed.folder.path());
    namesAfter.erase("fed.KNP");
    EXPECT_EQ(namesAfter, namesBefore);
    EXPECT_TRUE(names(closed.folder.file("tmp")).empty()) << "a temporary file stays behind";
  }
}

// Where the job cannot be gathered elsewhere either, the printer is
// refused before anything is written, with both reasons.
TEST(PrinterFile, InAFolderThatTakesNoNewFileWithNoRoomElsewhereIsRefused) {
  ClosedFolder closed;
  preparePictureFolder(closed.folder);
  closed.folder.write("printer.out", "old");
  chmod(closed.folder.file("printer.out").c_str(), 0666);
  chmod(closed.folder.file("PICTURE.KNP").c_str(), 0644);
  closed.close();
  RunOptions options = printerOptions(closed.folder.file("printer.out"), closed.folder);
  options.environment["TMPDIR"] = "/no/such/folder";
  RunResult r =
      RunningProgram(kanteroProgram(), printJobs()[1].arguments, options, closed.asUser).finish(60);
  EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
  EXPECT_TRUE(endsWith(r.out, kPrompt + kPromptBlank + kUnusable)) << r.out;
  EXPECT_NE(r.err.find("kantero: " + closed.folder.file("printer.out") +
                       ": its folder allows no new file, and no file to gather the job in can be "
                       "made in /no/such/folder: No such file or directory"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(closed.folder.read("printer.out"), "old");
}

// A printer that is one of the files the run reads, by its own name,
// through a symbolic link or through a hard link, is refused before
// anything is written, and the file stays as it was.
TEST(PrinterFile, PrinterThatIsAnInputIsRefusedAndTheFileKept) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    const char* file;  // the input the printer names
  };
  const std::vector<Case> cases = {
      {"the picture", {"-x40", "pic"}, "pic.Q0"},
      {"its size file", {"-x40", "pic"}, "pic.fal"},
      {"its dither file", {"-d0", "-x40", "pic"}, "pic.dth"},
      {"its density file", {"-g0", "-x40", "pic"}, "pic.gma"},
      {"the user's KNP file", {"-x40", "PICTURE.KNP"}, "PICTURE.KNP"},
      {"the ramp page's dither file", {"-t2", "-d0"}, "KANTERO.dth"},
      {"a picture of a converter", {"-x40", "photo.jpg"}, "photo.jpg"},
  };
  for (const Case& c : cases) {
    for (const char* how : {"named", "symbolic link", "hard link"}) {
      SCOPED_TRACE(std::string(c.what) + ", " + how);
      TempFolder folder;
      preparePictureFolder(folder);
      writeRawPicture(folder, "pic", 20, 10, "20 10");
      std::string numbers;
      for (int k = 0; k < 64; ++k) numbers += std::to_string(k) + " ";
      folder.write("pic.dth", numbers);
      folder.write("KANTERO.dth", numbers);
      numbers.clear();
      for (int k = 0; k < 256; ++k) numbers += std::to_string(k) + "\n";
      folder.write("pic.gma", numbers);
      folder.write("photo.jpg", readFile(samplesFolder() + "/jpeg/libjpeg-turbo/testorig.jpg"));
      const std::string before = folder.read(c.file);
      std::string printer = folder.file(c.file);
      if (std::string(how) == "symbolic link") {
        printer = folder.file("link.prn");
        ASSERT_EQ(symlink(c.file, printer.c_str()), 0);
      } else if (std::string(how) == "hard link") {
        printer = folder.file("hard.prn");
        ASSERT_EQ(link(folder.file(c.file).c_str(), printer.c_str()), 0);
      }
      RunResult r = runProgram(kanteroProgram(), c.arguments, printerOptions(printer, folder));
      EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
      EXPECT_TRUE(endsWith(r.out, kPrompt + kPromptBlank + kUnusable)) << r.out;
      EXPECT_NE(r.err.find("kantero: " + printer + ": this is "), std::string::npos) << r.err;
      EXPECT_EQ(folder.read(c.file), before);
      for (const std::string& name : names(folder.path())) {
        EXPECT_EQ(name.find(".kantero-"), std::string::npos) << "a private file stays: " << name;
      }
    }
  }
}

// The new file gets the mode of the file it replaces, or 0666 less the
// umask; a symbolic link stays a link and the file it names is replaced.
TEST(PrinterFile, ReplacedFileKeepsItsModeAndLinksAreFollowed) {
  TempFolder folder;
  preparePictureFolder(folder);
  const std::string reference = fileDestinationBytes(printJobs()[1]);
  folder.write("kept.prn", "old");
  chmod(folder.file("kept.prn").c_str(), 0640);
  folder.write("target.prn", "old");
  ASSERT_EQ(symlink("target.prn", folder.file("link.prn").c_str()), 0);
  for (const char* printer : {"kept.prn", "link.prn", "new.prn"}) {
    RunResult r = runProgram(kanteroProgram(), printJobs()[1].arguments,
                             printerOptions(folder.file(printer), folder));
    EXPECT_EQ(r.exitCode, 0) << printer << r.out << r.err;
  }
  struct stat info;
  ASSERT_EQ(stat(folder.file("kept.prn").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_TRUE(folder.read("kept.prn") == reference);
  ASSERT_EQ(lstat(folder.file("link.prn").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_TRUE(folder.read("target.prn") == reference);
  const mode_t mask = umask(0);
  umask(mask);
  ASSERT_EQ(stat(folder.file("new.prn").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0666u & ~mask);
}

// A regular file in a folder under /dev/ where anyone may make files is a
// regular file: made when missing, and replaced whole (an older, longer
// stream leaves no tail behind).
TEST(PrinterFile, RegularFileUnderDevIsAFile) {
  struct stat shm;
  if (stat("/dev/shm", &shm) != 0 || (shm.st_mode & S_ISVTX) == 0 || (shm.st_mode & S_IWOTH) == 0) {
    GTEST_SKIP() << "no /dev/shm that anyone may add files to";
  }
  TempFolder folder;
  preparePictureFolder(folder);
  const std::string reference = fileDestinationBytes(printJobs()[1]);
  const std::string path = "/dev/shm/kantero-test-" + std::to_string(getpid()) + ".prn";
  unlink(path.c_str());
  for (const std::string& before : {std::string(), std::string(reference.size() + 5000, 'x')}) {
    if (!before.empty()) writeFile(path, before);
    RunResult r =
        runProgram(kanteroProgram(), printJobs()[1].arguments, printerOptions(path, folder, 20));
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(readFile(path) == reference);
  }
  unlink(path.c_str());
}

// Two runs printing to one file at the same time: the file always holds
// one whole page, of one run or the other. Each run reads its picture from
// a FIFO that the test feeds in two halves, so that both have started their
// page before either ends it.
TEST(PrinterFile, TwoRunsOnOneFileLeaveOneWholePage) {
  TempFolder folder;
  const std::string picture = knpGreyPicture(600, 400);
  folder.write("A.KNP", picture);
  folder.write("B.KNP", picture);
  const std::vector<std::string> first = {"-x2400", "-d4", "A.KNP"};
  const std::vector<std::string> second = {"-x2000", "-d3", "B.KNP"};
  std::set<std::string> pages;
  for (const auto* arguments : {&first, &second}) {
    RunResult r =
        runProgram(kanteroProgram(), *arguments, printerOptions(folder.file("alone.prn"), folder));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    pages.insert(folder.read("alone.prn"));
  }
  ASSERT_EQ(pages.size(), 2u);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (const char* name : {"A.KNP", "B.KNP"}) {
      unlink(folder.file(name).c_str());
      ASSERT_EQ(mkfifo(folder.file(name).c_str(), 0600), 0);
    }
    RunningProgram a(kanteroProgram(), first, printerOptions(folder.file("both.prn"), folder));
    RunningProgram b(kanteroProgram(), second, printerOptions(folder.file("both.prn"), folder));
    int toA = open(folder.file("A.KNP").c_str(), O_WRONLY);
    int toB = open(folder.file("B.KNP").c_str(), O_WRONLY);
    const size_t half = picture.size() / 2;
    for (int fd : {toA, toB})
      ASSERT_EQ(write(fd, picture.data(), half), static_cast<ssize_t>(half));
    // Both have read their half and wait for the rest in the middle of
    // their pages, each with its private file open.
    ASSERT_TRUE(a.waitUntilBlockedOn(SYS_read, folder.file("A.KNP"))) << a.out();
    ASSERT_TRUE(b.waitUntilBlockedOn(SYS_read, folder.file("B.KNP"))) << b.out();
    for (int fd : {toA, toB}) {
      ASSERT_EQ(write(fd, picture.data() + half, picture.size() - half),
                static_cast<ssize_t>(picture.size() - half));
      close(fd);
    }
    EXPECT_EQ(a.finish().exitCode, 0);
    EXPECT_EQ(b.finish().exitCode, 0);
    EXPECT_EQ(pages.count(folder.read("both.prn")), 1u) << "the file is no whole page";
  }
  for (const std::string& name : names(folder.path())) {
    EXPECT_EQ(name.find(".kantero-"), std::string::npos) << "a private file stays: " << name;
  }
}

// KANTERO_PRINTER=- puts the stream on standard output, alone, and every
// text on standard error; the stream is the one a file gets, also through
// a pipe into the preview.
TEST(PrinterFile, StandardOutputCarriesTheStreamAndNothingElse) {
  for (const PrintJob& job : printJobs()) {
    SCOPED_TRACE(job.name);
    const std::string reference = fileDestinationBytes(job);
    TempFolder folder;
    preparePictureFolder(folder);
    RunResult r = runProgram(kanteroProgram(), job.arguments, printerOptions("-", folder));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.out == reference) << "standard output holds more than the stream";
    EXPECT_NE(r.err.find(kPrompt + kPromptBlank), std::string::npos) << r.err;
    EXPECT_TRUE(endsWith(r.err, kFinished)) << r.err;

    // Into the preview through a pipe, as kantero-view reads a file.
    folder.write("reference.prn", reference);
    RunOptions options = printerOptions("-", folder);
    options.environment["VIEW"] = binFolder() + "/kantero-view";
    std::vector<std::string> arguments = {"-c", "\"$0\" \"$@\" | \"$VIEW\" - piped.png",
                                          kanteroProgram()};
    arguments.insert(arguments.end(), job.arguments.begin(), job.arguments.end());
    RunResult piped = runProgram("/bin/sh", arguments, options);
    EXPECT_EQ(piped.exitCode, 0) << piped.err;
    RunResult fromFile =
        runProgram(binFolder() + "/kantero-view", {"reference.prn", "file.png"}, options);
    EXPECT_EQ(fromFile.exitCode, 0) << fromFile.err;
    EXPECT_TRUE(folder.read("piped.png") == folder.read("file.png"));
    EXPECT_FALSE(folder.read("piped.png").empty());
  }
}

// Only "-" itself is standard output: a name that starts with '-' is a file
// like any other.
TEST(PrinterFile, NameThatStartsWithADashIsAFile) {
  const PrintJob& job = printJobs()[1];
  const std::string reference = fileDestinationBytes(job);
  TempFolder folder;
  preparePictureFolder(folder);
  RunResult r = runProgram(kanteroProgram(), job.arguments, printerOptions("-page.prn", folder));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(folder.read("-page.prn") == reference);
  EXPECT_TRUE(endsWith(r.out, kFinished)) << "the texts went elsewhere";
}

// Standard output takes each block as it comes, so a run that ends early
// has handed on every block sent before the failure: the start of the
// page, without its eject.
TEST(PrinterFile, StandardOutputKeepsTheRowsOfARunThatEndsEarly) {
  TempFolder folder;
  folder.write("CUT.KNP", knpGreyPicture(400, 100).substr(0, 12 + 400 * 60));
  const std::vector<std::string> arguments = {"-x800", "-y200", "CUT.KNP"};
  folder.write("WHOLE.KNP", knpGreyPicture(400, 100));
  RunResult whole =
      runProgram(kanteroProgram(), {"-x800", "-y200", "WHOLE.KNP"}, printerOptions("-", folder));
  ASSERT_EQ(whole.exitCode, 0) << whole.err;
  RunResult r = runProgram(kanteroProgram(), arguments, printerOptions("-", folder));
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_GT(r.out.size(), 1000u) << "the rows before the end of the picture are missing";
  EXPECT_LT(r.out.size(), whole.out.size());
  EXPECT_TRUE(whole.out.compare(0, r.out.size(), r.out) == 0);
}

// With standard output closed, the printer file does not take its number:
// the stream is the same and no text lands in it, not even the texts that
// are pushed out before a converter starts, while the printer is open.
TEST(PrinterFile, StandardOutputClosedLeavesTheStreamAsItIs) {
  TempFolder folder;
  folder.write("photo.jpg", readFile(samplesFolder() + "/jpeg/libjpeg-turbo/testorig.jpg"));
  const std::vector<std::string> job = {"-x300", "-d4", "photo.jpg"};
  RunResult open =
      runProgram(kanteroProgram(), job, printerOptions(folder.file("open.prn"), folder));
  ASSERT_EQ(open.exitCode, 0) << open.err;
  std::vector<std::string> arguments = {"-c", "exec \"$0\" \"$@\" >&-", kanteroProgram()};
  arguments.insert(arguments.end(), job.begin(), job.end());
  RunResult r = runProgram("/bin/sh", arguments, printerOptions(folder.file("closed.prn"), folder));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(folder.read("closed.prn") == folder.read("open.prn"));
}

// KANTERO_PRINTER=- with standard output closed, or open only for reading,
// is a printer that cannot be used: exit code 3, said why, and no page
// reported printed.
TEST(PrinterFile, StandardOutputThatCannotBeWrittenIsAnUnusablePrinter) {
  TempFolder folder;
  preparePictureFolder(folder);
  for (const char* redirection : {">&-", "1</dev/null"}) {
    SCOPED_TRACE(redirection);
    std::vector<std::string> arguments = {"-c", std::string("exec \"$0\" \"$@\" ") + redirection,
                                          kanteroProgram()};
    arguments.insert(arguments.end(), printJobs()[1].arguments.begin(),
                     printJobs()[1].arguments.end());
    RunResult r = runProgram("/bin/sh", arguments, printerOptions("-", folder));
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_NE(r.err.find("kantero: standard output: it is closed or open only for reading"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(endsWith(r.err, kUnusable)) << r.err;
    EXPECT_EQ(r.err.find(kFinished), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace kantero::testing
