#include "kantero_harness.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/command_line.h"
#include "app/run_sequence.h"
#include "common/failure.h"
#include "common/messages.h"
#include "common/state.h"
#include "printer/channel.h"
#include "stream_reader.h"

namespace kantero::fuzzing {
namespace {

// What the run-end hook throws; only runKantero catches it.
struct RunEnded {
  int exitCode;
};

[[noreturn]] void throwRunEnded(int exitCode) { throw RunEnded{exitCode}; }

std::string folder;

}  // namespace

void prepareHarness() {
  if (!folder.empty()) return;
  // The banner, the progress lines and every message would otherwise cost
  // more than the run itself.
  int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) {
    dup2(null, STDOUT_FILENO);
    close(null);
  }
  useUtf8Messages(true);
  setRunEndHook(throwRunEnded);
  char pattern[] = "/tmp/kantero-fuzz-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  folder = pattern;
  // The folder goes when the fuzzer ends normally; a crash leaves it in
  // /tmp, a few small files.
  std::atexit([] {
    for (const char* name : {"P.KNP", "S.fal", "S.Q0", "T.dth", "T.gma", "T.KNP"}) {
      unlink(workFile(name).c_str());
    }
    rmdir(folder.c_str());
  });
}

const std::string& workFolder() { return folder; }

std::string workFile(const char* name) { return folder + "/" + name; }

void writeFile(const std::string& path, std::string_view bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  FUZZ_CHECK(fd >= 0);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    FUZZ_CHECK(n > 0);
    done += static_cast<size_t>(n);
  }
  close(fd);
}

int runKantero(const std::vector<std::string>& arguments, MemoryDestination& printer,
               AfterCommandLine afterCommandLine) {
  // The command line may rewrite its arguments (-o turns commas into
  // blanks), so each run gets its own copies.
  std::vector<std::vector<char>> copies;
  copies.emplace_back(std::begin("kantero"), std::end("kantero"));
  for (const std::string& a : arguments) {
    copies.emplace_back(a.begin(), a.end());
    copies.back().push_back('\0');
  }
  std::vector<char*> argv;
  for (auto& c : copies) argv.push_back(c.data());
  argv.push_back(nullptr);

  clearState();
  usePrinter(&printer);
  setReadinessPause(0);
  int exitCode = -1;
  try {
    showLine(MessageId::kBanner);
    readCommandLine(static_cast<int>(argv.size() - 1), argv.data());
    if (afterCommandLine != nullptr) afterCommandLine();
    runSequence();
  } catch (const RunEnded& ended) {
    exitCode = ended.exitCode;
  }
  // A failure ends the run with the picture file still open, as the
  // process end would close it.
  if (state.run.inputHandle > STDERR_FILENO) close(state.run.inputHandle);
  state.run.inputHandle = -1;
  usePrinter(nullptr);
  return exitCode;
}

void checkPrinted(int exitCode, const MemoryDestination& printer) {
  if (exitCode != 0) {
    FUZZ_CHECK(!printer.finished);
    return;
  }
  FUZZ_CHECK(printer.finished);
  std::string stream = printer.stream();
  view::StreamSummary summary =
      view::readStream(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(), nullptr);
  if (summary.error) {
    std::fprintf(stderr, "the preview refuses the printed stream at byte %zu: %s\n",
                 summary.error->offset, summary.error->message.c_str());
  }
  FUZZ_CHECK(!summary.error);
  FUZZ_CHECK(summary.pages == 1);
  // A picture page is the vertical offset and one dot row per output row;
  // the grid page one row per dot row of the paper; the ramp page its 96
  // rows of marks and its 480 ramp rows, each followed by a blank row.
  const RunSettings& run = state.run;
  int64_t rows = run.testPage == 1   ? run.printHeight
                 : run.testPage == 2 ? 96 + 2 * 480
                                     : (run.offsetY > 0 ? run.offsetY : 0) + run.printHeight;
  FUZZ_CHECK(summary.rows == rows);
}

}  // namespace kantero::fuzzing
