// SPDX-License-Identifier: Apache-2.0
// The converter runner in the test's own process, with stand-in converters
// written as shell scripts on PATH: the child's environment (the grey
// formula set for it alone), several conversions at once each in a folder
// of its own, a break that ends every converter and removes every live
// folder, and the reasons a failed conversion gives; and the streamed
// conversion: its output read while the converter runs, every way the
// converter can end without the reader waiting for ever, its lines
// gathered while it writes, and a converter ended with the conversion.
#include "picture/converter_runner.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/failure.h"
#include "gtest/gtest.h"
#include "picture/live_conversions.h"
#include "support/process.h"
#include "support/temp_folder.h"

namespace kantero {
namespace {

using testing::TempFolder;

// A format whose converter is `program`, with the JPEG converter's message.
PictureFormat formatOf(const char* program) {
  return {".TST", InputKind::kConverted, program, MessageId::kJpgConverterMissing};
}

// Each test: stand-in converters in a folder of their own, which is all of
// PATH, and TMP a folder of its own.
class ConverterRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    mkdir(tools_.file("tmp").c_str(), 0700);
    savedPath_ = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    setenv("PATH", tools_.path().c_str(), 1);
    setenv("TMP", tools_.file("tmp").c_str(), 1);
  }
  void TearDown() override { setenv("PATH", savedPath_.c_str(), 1); }

  // A converter that runs the shell commands; $2 is the picture, $3 the
  // KNP file to write.
  void converter(const std::string& name, const std::string& commands) {
    tools_.write(name, "#!/bin/sh\n" + commands + "\n");
    chmod(tools_.file(name).c_str(), 0755);
  }
  std::vector<std::string> tmpEntries() const { return testing::folderEntries(tools_.file("tmp")); }

  TempFolder tools_;

 private:
  std::string savedPath_;
};

// A converter that says much: the last few kilobytes of what it said are
// kept, its last line among them.
TEST_F(ConverterRunner, OnlyTheLastOfAConvertersLinesAreKept) {
  converter("CHATTY_ZUNO.EXE",
            "i=0; while [ $i -lt 3000 ]; do echo \"CHATTY_ZUNO.EXE: $2: warning: line $i\" >&2; "
            "i=$((i+1)); done; echo last >&2; : > \"$3\"");
  ConversionFolder folder;
  const std::string lines =
      convertPicture(formatOf("CHATTY_ZUNO.EXE"), "pic", folder, kNtsc, ConverterLines::kGathered);
  EXPECT_LE(lines.size(), 4096u);
  EXPECT_GE(lines.size(), 4000u);
  EXPECT_EQ(lines.substr(lines.size() - 5), "last\n");
}

// The grey formula reaches the converter in its own environment, once in
// the environment execve hands over (which the converter's shell reads
// from /proc: the shell itself would make a variable given twice single),
// whatever this process holds, with every other variable of this process
// (one whose name only begins with the formula's too), and this process's
// environment is left as it was.
TEST_F(ConverterRunner, ChildGetsTheGreyFormulaInAnEnvironmentOfItsOwn) {
  converter("ENV_ZUNO.EXE",
            "{ /usr/bin/tr '\\0' '\\n' < /proc/$$/environ | /bin/grep -c '^KANTERO_COLOURSPACE='; "
            "printf '%s %s %s' "
            "\"$KANTERO_COLOURSPACE\" \"$1\" \"$KANTERO_COLOURSPACE_NOTE\"; } > \"$3\"");
  setenv("KANTERO_COLOURSPACE_NOTE", "kept", 1);
  struct Case {
    const char* before;  // in this process; nullptr unset
    ColourSpace colourSpace;
    const char* seen;
  };
  for (Case c : {Case{nullptr, kHsv, "1\n1 KANTERO kept"}, Case{"7", kNtsc, "1\n0 KANTERO kept"},
                 Case{"0", kHsv, "1\n1 KANTERO kept"}}) {
    SCOPED_TRACE(c.before == nullptr ? "unset" : c.before);
    if (c.before == nullptr) {
      unsetenv("KANTERO_COLOURSPACE");
    } else {
      setenv("KANTERO_COLOURSPACE", c.before, 1);
    }
    ConversionFolder folder;
    EXPECT_EQ(convertPicture(formatOf("ENV_ZUNO.EXE"), "picture.tst", folder, c.colourSpace), "");
    EXPECT_EQ(testing::readFile(folder.knpPath()), c.seen);
    const char* after = std::getenv("KANTERO_COLOURSPACE");
    EXPECT_EQ(after == nullptr ? "unset" : after,
              std::string(c.before == nullptr ? "unset" : c.before));
  }
  unsetenv("KANTERO_COLOURSPACE");
  unsetenv("KANTERO_COLOURSPACE_NOTE");
}

TEST_F(ConverterRunner, SeveralConversionsAtOnceEachHaveAFolderOfTheirOwn) {
  converter("SLOW_ZUNO.EXE", "/bin/sleep 0.3; printf '%s' \"$2\" > \"$3\"");
  constexpr int kConversions = 6;
  std::vector<std::string> knpPaths(kConversions), contents(kConversions);
  std::vector<std::thread> threads;
  for (int i = 0; i < kConversions; ++i) {
    threads.emplace_back([&, i] {
      ConversionFolder folder;
      knpPaths[i] = folder.knpPath();
      convertPicture(formatOf("SLOW_ZUNO.EXE"), "picture" + std::to_string(i), folder, kNtsc);
      contents[i] = testing::readFile(folder.knpPath());
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(std::set<std::string>(knpPaths.begin(), knpPaths.end()).size(), size_t{kConversions});
  for (int i = 0; i < kConversions; ++i) EXPECT_EQ(contents[i], "picture" + std::to_string(i));
  EXPECT_TRUE(tmpEntries().empty());
}

// The converters a break handler is to end, read before it runs.
std::vector<pid_t> gConverters;

// What a break handler does (endEveryConversion), while three conversions
// run in three threads of a process of their own (one of them streamed, its
// reader waiting for the output): every converter has ended by the time it
// returns and every folder goes. Before them, that process ran more
// conversions one after another than may run at once, each giving its
// folder back.
TEST_F(ConverterRunner, BreakEndsEveryConverterAndRemovesEveryLiveFolder) {
  mkdir(tools_.file("pids").c_str(), 0700);
  converter("QUICK_ZUNO.EXE", ": > \"$3\"");
  converter("HANG_ZUNO.EXE", "echo $$ > \"" + tools_.file("pids") + "/$2\"; exec /bin/sleep 60");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    try {
      for (int i = 0; i <= kMaxLiveConversions; ++i) {
        ConversionFolder folder;
        convertPicture(formatOf("QUICK_ZUNO.EXE"), "quick", folder, kNtsc);
      }
    } catch (...) {
      _exit(4);
    }
    signal(SIGUSR1, [](int) {
      endEveryConversion();
      for (pid_t converter : gConverters) {
        if (kill(converter, 0) == 0) _exit(5);
      }
      _exit(0);
    });
    for (const char* picture : {"a", "b", "c"}) {
      std::thread([picture] {
        try {
          ConversionFolder folder;
          if (std::string(picture) == "c") {
            StreamedConversion conversion(formatOf("HANG_ZUNO.EXE"), picture, folder, kNtsc);
            uint8_t byte;
            conversion.output()->readSome(&byte, 1);
          } else {
            convertPicture(formatOf("HANG_ZUNO.EXE"), picture, folder, kNtsc);
          }
        } catch (...) {
        }
      }).detach();
    }
    for (int waited = 0; testing::folderEntries(tools_.file("pids")).size() < 3; ++waited) {
      if (waited > 2000) _exit(2);
      testing::pauseMilliseconds(5);
    }
    for (const std::string& name : testing::folderEntries(tools_.file("pids"))) {
      std::string pid;
      // The converter may not have written the whole line yet.
      for (int waited = 0;
           (pid = testing::readFile(tools_.file("pids/" + name))).find('\n') == std::string::npos;
           ++waited) {
        if (waited > 2000) _exit(2);
        testing::pauseMilliseconds(5);
      }
      gConverters.push_back(std::stoi(pid));
    }
    raise(SIGUSR1);
    _exit(3);
  }
  const double start = testing::monotonicSeconds();
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Ended, not waited for: each converter would sleep for a minute.
  EXPECT_LT(testing::monotonicSeconds() - start, 30);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 4) << "a conversion after many others found no folder";
  ASSERT_NE(WEXITSTATUS(status), 5) << "a converter still ran when the break handler returned";
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(tmpEntries().empty()) << tmpEntries().size() << " folders stayed behind";
  const std::vector<std::string> pids = testing::folderEntries(tools_.file("pids"));
  ASSERT_EQ(pids.size(), 3u);
  for (const std::string& name : pids) {
    const pid_t converterPid = std::stoi(testing::readFile(tools_.file("pids/" + name)));
    EXPECT_EQ(kill(converterPid, 0), -1) << "converter " << name << " still runs";
    EXPECT_EQ(errno, ESRCH);
  }
}

TEST_F(ConverterRunner, FailedConversionIsTheFormatsMessageWithItsReason) {
  converter("FAIL_ZUNO.EXE",
            "echo \"FAIL_ZUNO.EXE: $2: warning: odd\" >&2; "
            "echo \"FAIL_ZUNO.EXE: $2: warning: odder\" >&2; "
            "echo \"FAIL_ZUNO.EXE: $2: not a picture\" >&2; exit 1");
  converter("KILLED_ZUNO.EXE", "kill -9 $$");
  converter("WARN_ZUNO.EXE", "echo \"WARN_ZUNO.EXE: $2: warning: odd\" >&2; : > \"$3\"");
  tools_.write("PLAIN_ZUNO.EXE", "not executable");
  struct Case {
    const char* program;
    ConverterLines lines;
    const char* reason;  // empty: the conversion succeeds
  };
  const Case cases[] = {
      {"FAIL_ZUNO.EXE", ConverterLines::kGathered, "FAIL_ZUNO.EXE: pic: not a picture"},
      {"FAIL_ZUNO.EXE", ConverterLines::kToStandardError,
       "the converter FAIL_ZUNO.EXE failed (exit status 1)"},
      {"KILLED_ZUNO.EXE", ConverterLines::kGathered,
       "the converter KILLED_ZUNO.EXE was ended by signal 9"},
      {"PLAIN_ZUNO.EXE", ConverterLines::kGathered,
       "the converter PLAIN_ZUNO.EXE is neither beside the program, nor in ../libexec/kantero "
       "beside it, nor along PATH"},
      {"WARN_ZUNO.EXE", ConverterLines::kGathered, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    ConversionFolder folder;
    try {
      const std::string lines = convertPicture(formatOf(c.program), "pic", folder, kNtsc, c.lines);
      EXPECT_STREQ(c.reason, "");
      EXPECT_EQ(lines, "WARN_ZUNO.EXE: pic: warning: odd\n");
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.message(), MessageId::kJpgConverterMissing);
      EXPECT_EQ(failure.exitCode(), kExitUnusableFile);
      EXPECT_EQ(failure.reason(), c.reason);
    }
  }
}

TEST_F(ConverterRunner, FolderInATemporaryFolderThatIsNotThereIsRefused) {
  setenv("TMP", tools_.file("no/such/folder").c_str(), 1);
  try {
    ConversionFolder folder;
    ADD_FAILURE() << "made " << folder.knpPath();
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.message(), MessageId::kTempOpen);
    EXPECT_EQ(failure.exitCode(), kExitParameter);
    EXPECT_EQ(failure.reason(), "cannot make a private folder in " + tools_.file("no/such/folder") +
                                    ": No such file or directory");
  }
}

// Everything the converter's output gives until it ends.
std::string readToEnd(ByteSource& output) {
  std::string got;
  uint8_t buffer[4096];
  ssize_t n;
  while ((n = output.readSome(buffer, sizeof buffer)) > 0) {
    got.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
  }
  EXPECT_EQ(n, 0);
  return got;
}

// The output comes while the converter runs: the converter writes its
// second part only once the test has read the first.
TEST_F(ConverterRunner, StreamedOutputArrivesWhileTheConverterRuns) {
  const std::string go = tools_.file("go");
  converter("STEP_ZUNO.EXE", "exec 3> \"$3\"; printf first >&3; while [ ! -e '" + go +
                                 "' ]; do /bin/sleep 0.01; done; printf second >&3; exit 0");
  ConversionFolder folder;
  StreamedConversion conversion(formatOf("STEP_ZUNO.EXE"), "pic", folder, kNtsc);
  std::unique_ptr<ByteSource> output = conversion.output();
  uint8_t first[5];
  ASSERT_EQ(output->readAll(first, sizeof first), sizeof first);
  EXPECT_EQ(std::string(first, first + 5), "first");
  tools_.write("go", "");
  EXPECT_EQ(readToEnd(*output), "second");
  EXPECT_EQ(conversion.finish(), "");
  EXPECT_TRUE(conversion.cameThroughFifo());
}

// Every way a converter can end: the reader gets what it wrote and then
// the end, promptly, and finish() says how it ended; a converter that never
// opened its output leaves the path to what it put there.
TEST_F(ConverterRunner, StreamedConversionEndsHoweverTheConverterEnds) {
  struct Case {
    const char* what;
    const char* commands;
    const char* read;    // what the output gave
    const char* reason;  // nullptr: finish() returns
    bool cameThroughFifo;
    const char* atPath;  // what the KNP path names afterwards; nullptr: nothing
  };
  const Case cases[] = {
      {"writes and exits 0", "printf picture > \"$3\"", "picture", nullptr, true, nullptr},
      {"writes and exits 1", "printf picture > \"$3\"; exit 1", "picture",
       "the converter CASE_ZUNO.EXE failed (exit status 1)", true, nullptr},
      {"exits 1 without opening its output", "exit 1", "",
       "the converter CASE_ZUNO.EXE failed (exit status 1)", false, nullptr},
      {"exits 0 without opening its output", "exit 0", "", nullptr, false, nullptr},
      {"opens its output and writes nothing", ": > \"$3\"", "", nullptr, true, nullptr},
      {"is killed while it writes", "exec 3> \"$3\"; printf part >&3; kill -9 $$", "part",
       "the converter CASE_ZUNO.EXE was ended by signal 9", true, nullptr},
      {"puts a file in place of its output", "/bin/rm \"$3\"; printf file > \"$3\"", "", nullptr,
       false, "file"},
      {"leaves a process behind that holds its output",
       "exec 3> \"$3\"; printf early >&3; /bin/sleep 10 >&3 2>&3 & exit 0", "early", nullptr, true,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    converter("CASE_ZUNO.EXE", c.commands);
    ConversionFolder folder;
    const double start = testing::monotonicSeconds();
    StreamedConversion conversion(formatOf("CASE_ZUNO.EXE"), "pic", folder, kNtsc);
    std::unique_ptr<ByteSource> output = conversion.output();
    EXPECT_EQ(readToEnd(*output), c.read);
    try {
      EXPECT_EQ(conversion.finish(), "");
      EXPECT_EQ(c.reason, nullptr) << "finished, not refused";
    } catch (const Failure& failure) {
      ASSERT_NE(c.reason, nullptr) << failure.reason();
      EXPECT_EQ(failure.message(), MessageId::kJpgConverterMissing);
      EXPECT_EQ(failure.exitCode(), kExitUnusableFile);
      EXPECT_EQ(failure.reason(), c.reason);
    }
    EXPECT_LT(testing::monotonicSeconds() - start, 5) << "waited for more than the converter";
    EXPECT_EQ(conversion.cameThroughFifo(), c.cameThroughFifo);
    struct stat atPath {};
    const bool there = lstat(folder.knpPath().c_str(), &atPath) == 0;
    if (c.atPath == nullptr) {
      EXPECT_TRUE(!there || S_ISFIFO(atPath.st_mode)) << "the path names a file";
      if (!c.cameThroughFifo) {
        EXPECT_FALSE(there) << "the FIFO stayed at the path";
      }
    } else {
      ASSERT_TRUE(there && S_ISREG(atPath.st_mode));
      EXPECT_EQ(testing::readFile(folder.knpPath()), c.atPath);
    }
  }
}

// Where no FIFO can be made at the KNP path (here a file stands there
// already; a file system without FIFOs fails alike), the converter writes
// its file there as it always has, the output ends at once, and the path
// holds the picture afterwards.
TEST_F(ConverterRunner, StreamedConversionWithoutAFifoLeavesTheFileAtThePath) {
  converter("FILE_ZUNO.EXE", "printf picture > \"$3\"");
  ConversionFolder folder;
  testing::writeFile(folder.knpPath(), "stale");
  StreamedConversion conversion(formatOf("FILE_ZUNO.EXE"), "pic", folder, kNtsc);
  std::unique_ptr<ByteSource> output = conversion.output();
  uint8_t byte;
  EXPECT_EQ(output->readSome(&byte, 1), 0);
  EXPECT_EQ(conversion.finish(), "");
  EXPECT_FALSE(conversion.cameThroughFifo());
  EXPECT_EQ(testing::readFile(folder.knpPath()), "picture");
}

// A converter that says much before it writes its picture: its lines are
// read while the output is waited for, so that neither waits for the other,
// and the last of them are kept.
TEST_F(ConverterRunner, StreamedConversionGathersTheLinesWhileItWaits) {
  converter("CHATTY_ZUNO.EXE",
            "i=0; while [ $i -lt 3000 ]; do echo \"CHATTY_ZUNO.EXE: $2: warning: a line of some "
            "length, number $i\" >&2; i=$((i+1)); done; echo last >&2; printf picture > \"$3\"");
  ConversionFolder folder;
  StreamedConversion conversion(formatOf("CHATTY_ZUNO.EXE"), "pic", folder, kNtsc,
                                ConverterLines::kGathered);
  std::unique_ptr<ByteSource> output = conversion.output();
  EXPECT_EQ(readToEnd(*output), "picture");
  const std::string lines = conversion.finish();
  EXPECT_LE(lines.size(), 4096u);
  EXPECT_GE(lines.size(), 4000u);
  EXPECT_EQ(lines.substr(lines.size() - 5), "last\n");
}

// A conversion that ends before its converter (the page failed, a thread
// gave up) kills the converter and waits for it.
TEST_F(ConverterRunner, StreamedConversionEndedEarlyEndsItsConverter) {
  converter("LONG_ZUNO.EXE", "echo $$ > '" + tools_.file("pid") +
                                 "'; exec 3> \"$3\"; printf start >&3; exec /bin/sleep 60");
  const double start = testing::monotonicSeconds();
  std::string pidText;
  {
    ConversionFolder folder;
    StreamedConversion conversion(formatOf("LONG_ZUNO.EXE"), "pic", folder, kNtsc);
    std::unique_ptr<ByteSource> output = conversion.output();
    uint8_t got[5];
    ASSERT_EQ(output->readAll(got, sizeof got), sizeof got);
    pidText = testing::readFile(tools_.file("pid"));
  }
  EXPECT_LT(testing::monotonicSeconds() - start, 30);
  const pid_t converterPid = std::stoi(pidText);
  EXPECT_EQ(kill(converterPid, 0), -1) << "the converter still runs";
  EXPECT_EQ(errno, ESRCH);
  EXPECT_TRUE(tmpEntries().empty());
}

}  // namespace
}  // namespace kantero
