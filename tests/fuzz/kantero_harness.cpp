// SPDX-License-Identifier: Apache-2.0
#include "kantero_harness.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/command_line.h"
#include "app/kantero.h"
#include "common/failure.h"
#include "common/screen.h"
#include "page/layout.h"
#include "printer/models/models.h"
#include "stream_reader.h"

namespace kantero::fuzzing {
namespace {

std::string folder;
// The banner, the progress lines and every message would otherwise cost
// more than the run itself.
FILE* nowhere = nullptr;

// argv for the arguments, in copies of its own.
struct Arguments {
  explicit Arguments(const std::vector<std::string>& arguments) {
    copies.emplace_back(std::begin("kantero"), std::end("kantero"));
    for (const std::string& a : arguments) {
      copies.emplace_back(a.begin(), a.end());
      copies.back().push_back('\0');
    }
    for (auto& c : copies) argv.push_back(c.data());
    argv.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(argv.size() - 1); }
  std::vector<std::vector<char>> copies;
  std::vector<char*> argv;
};

}  // namespace

void prepareHarness() {
  if (!folder.empty()) return;
  nowhere = std::fopen("/dev/null", "w");
  char pattern[] = "/tmp/kantero-fuzz-XXXXXX";
  if (nowhere == nullptr || mkdtemp(pattern) == nullptr) {
    std::perror("prepareHarness");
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

int runKantero(const std::vector<std::string>& arguments, MemoryDestination& printer) {
  Arguments argv(arguments);
  Screen screen(nowhere, true);
  return kantero::runKantero(argv.argc(), argv.argv.data(), screen, printer, 0);
}

Request readRequest(const std::vector<std::string>& arguments) {
  Arguments argv(arguments);
  return readCommandLine(argv.argc(), argv.argv.data());
}

bool answersWithoutPrinting(const std::vector<std::string>& arguments) {
  try {
    const Ask ask = readRequest(arguments).ask;
    return ask == Ask::kHelp || ask == Ask::kVersion;
  } catch (const Failure&) {
    return false;
  }
}

int64_t pageRows(const std::vector<std::string>& arguments, int sourceWidth, int sourceHeight) {
  const Request request = readRequest(arguments);
  switch (request.testPage) {
    case TestPage::kGrid: return kanteroModel().papers[request.layout.paper].heightDots;
    case TestPage::kRamp: return 96 + 2 * 480;
    case TestPage::kNone: break;
  }
  const PageLayout layout = layOutPage(request.layout, sourceWidth, sourceHeight, kanteroModel());
  return layout.offsetY + layout.height;
}

void checkPrinted(int exitCode, const MemoryDestination& printer, int64_t expectedRows) {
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
  FUZZ_CHECK(summary.rows == expectedRows);
}

}  // namespace kantero::fuzzing
