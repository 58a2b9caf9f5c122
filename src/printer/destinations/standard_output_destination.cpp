// SPDX-License-Identifier: Apache-2.0
// A printer that is kantero's standard output, for a pipe into another
// program (... | lp -o raw, a CUPS backend) or a file the shell opened. It
// is ready when standard output is open for writing, and unusable when it
// is closed (main gives a closed standard output a descriptor that takes
// no writes, so that no file kantero opens takes its number). The program
// behind a pipe has no use for the blocks one by one, three writes and a
// wake-up a row, so they are gathered into large pieces; a page's end
// writes out what is gathered but leaves the descriptor open, so that
// further pages can follow, and a run that ends early writes out what it
// had sent, as far as the program behind takes it at once.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "printer/destinations/descriptor_output.h"
#include "printer/destinations/destinations.h"

namespace kantero {
namespace {

class StandardOutputDestination final : public Destination {
 public:
  ~StandardOutputDestination() override { output_.stop(); }

  Readiness attempt() override {
    const int flags = fcntl(STDOUT_FILENO, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
      problem_ = "it is closed or open only for reading";
      return Readiness::kUnusable;
    }
    output_.start(STDOUT_FILENO, true);
    return Readiness::kReady;
  }
  int initialise() override { return kStatusReady; }
  Written write(const uint8_t* bytes, int count) override {
    const Written written = output_.write(bytes, count);
    if (written.notTaken != 0) noteError(written.error);
    return written;
  }
  void abandon() override { output_.flushBriefly(); }
  void stopWaiting() override { output_.stopWaiting(); }
  Outcome drain() override {
    const Outcome flushed = output_.flush();
    if (!flushed.ok) noteError(flushed.error);
    return flushed;
  }
  Outcome finishPage() override { return drain(); }
  Outcome finishJob() override {
    const Outcome drained = drain();
    output_.stop();
    return drained;
  }

  bool writesInto(const std::string& path) const override { return output_.writesInto(path); }

  std::string name() const override { return "standard output"; }
  std::string problem() const override { return problem_; }

 private:
  void noteError(int error) { problem_ = writeProblem(error); }

  DescriptorOutput output_;
  std::string problem_;
};

}  // namespace

std::unique_ptr<Destination> makeStandardOutputDestination() {
  return std::make_unique<StandardOutputDestination>();
}

}  // namespace kantero
