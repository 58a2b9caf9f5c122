// The printer channel against the memory destination: the readiness wait,
// the prompt, the initialisation status, the reset, block output and the
// page eject, and how each failure ends the run. Each case logs every call
// the channel makes on its destination and what the screen shows.
#include "printer/channel.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/failure.h"
#include "common/screen.h"
#include "gtest/gtest.h"
#include "support/memory_destination.h"
#include "support/screen_texts.h"

namespace kantero {
namespace {

using testing::kNotAll;
using testing::kPrompt;
using testing::kPromptBlank;
using testing::kUnusable;

// The exit code of a scenario that ran to its end.
constexpr int kCompleted = -1;

std::string hex(const uint8_t* bytes, int count) {
  std::string text;
  char digits[4];
  for (int i = 0; i < count; ++i) {
    std::snprintf(digits, sizeof digits, i == 0 ? "%02x" : " %02x", bytes[i]);
    text += digits;
  }
  return text;
}

// Passes every call on to a memory destination (which plays the faults) and
// logs it as one line: "attempt", "initialise", "block HEX taken N" with the
// bytes offered, "finish", "abandon".
class LoggingDestination final : public Destination {
 public:
  explicit LoggingDestination(MemoryDestination& memory) : memory_(memory) {}

  Readiness attempt() override {
    calls.push_back("attempt");
    return memory_.attempt();
  }
  int initialise() override {
    calls.push_back("initialise");
    return memory_.initialise();
  }
  BytesNotTaken write(const uint8_t* bytes, int count) override {
    BytesNotTaken left = memory_.write(bytes, count);
    calls.push_back("block " + hex(bytes, count) + " taken " + std::to_string(count - left.count));
    return left;
  }
  bool finishPage() override {
    calls.push_back("finish");
    return memory_.finishPage();
  }
  void abandon() override { calls.push_back("abandon"); }
  bool writesInto(const std::string& path) const override { return path == writtenInput; }
  std::string name() const override { return "printer"; }
  std::string problem() const override { return "it plays a fault"; }

  std::string writtenInput;  // the input this destination writes into

  std::vector<std::string> calls;

 private:
  MemoryDestination& memory_;
};

// The largest block the program sends: a data command with 316 bytes of
// compressed row behind its 5-byte header.
std::vector<uint8_t> largestDataBlock() {
  std::vector<uint8_t> block = {0x1B, 0x5F, 0x57, 0x3C, 0x01};
  for (int i = 0; i < 316; ++i) block.push_back(static_cast<uint8_t>(i * 7));
  return block;
}

std::string blockLine(const std::vector<uint8_t>& bytes, int taken) {
  return "block " + hex(bytes.data(), static_cast<int>(bytes.size())) + " taken " +
         std::to_string(taken);
}

const std::vector<uint8_t> kReset = {0x1B, 0x40};
const std::vector<uint8_t> kEject = {0x1B, 0x19, 0x52};

enum class Scenario {
  kPrepare,  // prepare only
  kPage,     // prepare, the largest data block, the eject
};

struct Outcome {
  int exitCode = kCompleted;
  std::string out;
  std::string reasons;  // the English lines
  std::vector<std::string> calls;
};

// What a stream written to memory holds once closed.
class MemoryFile {
 public:
  MemoryFile() : file_(open_memstream(&bytes_, &size_)) {}
  ~MemoryFile() {
    if (file_ != nullptr) std::fclose(file_);
    std::free(bytes_);
  }
  FILE* file() { return file_; }
  std::string close() {
    std::fclose(file_);
    file_ = nullptr;
    return std::string(bytes_, size_);
  }

 private:
  char* bytes_ = nullptr;
  size_t size_ = 0;
  FILE* file_;
};

// Runs the scenario on a channel of its own over a memory destination that
// plays the faults set in `memory`, and returns how it ended, what the
// screen showed (a failure's message too, as main shows it) and what
// reached the destination.
Outcome run(MemoryDestination memory, Scenario scenario,
            const std::vector<std::string>& inputs = {}, const std::string& writtenInput = "") {
  LoggingDestination logging(memory);
  logging.writtenInput = writtenInput;
  MemoryFile out, reasons;
  Outcome outcome;
  {
    Screen screen(out.file(), true);
    try {
      PrinterChannel channel(logging, screen, 1, reasons.file());
      channel.prepare(inputs);
      if (scenario == Scenario::kPage) {
        std::vector<uint8_t> block = largestDataBlock();
        channel.sendBlock(block.data(), static_cast<int>(block.size()));
        channel.ejectPage();
      }
    } catch (const Failure& failure) {
      failure.show(screen);
      outcome.exitCode = failure.exitCode();
    }
  }
  outcome.out = out.close();
  outcome.reasons = reasons.close();
  outcome.calls = logging.calls;
  return outcome;
}

// Ready at once, or only after k attempts that find it switched off: the
// prompt is shown once and blanked, then the reset goes out as one block.
TEST(Channel, WaitsUntilThePrinterAnswersThenResetsIt) {
  for (int switchedOff : {0, 1, 3, 25}) {
    SCOPED_TRACE("switched off for " + std::to_string(switchedOff) + " attempts");
    MemoryDestination faults;
    faults.switchedOffAttempts = switchedOff;
    Outcome o = run(faults, Scenario::kPrepare);
    EXPECT_EQ(o.out, kPrompt + kPromptBlank);
    // What the prompt waits for, said once, however long the wait.
    EXPECT_EQ(o.reasons,
              switchedOff == 0 ? "" : "kantero: waiting for printer: it plays a fault\n");
    std::vector<std::string> expected(switchedOff + 1, "attempt");
    expected.push_back("initialise");
    expected.push_back(blockLine(kReset, 2));
    // The channel ends with its page not ejected: the destination hands on
    // what it holds.
    expected.push_back("abandon");
    EXPECT_EQ(o.calls, expected);
  }
}

// Only the status 2 refuses the printer; anything else is accepted and the
// reset follows.
TEST(Channel, InitialisationStatusTwoRefusesThePrinter) {
  struct Case {
    int status;
    bool refused;
  };
  for (Case c :
       {Case{0, false}, Case{1, false}, Case{2, true}, Case{3, false}, Case{0x90, false}}) {
    SCOPED_TRACE("status " + std::to_string(c.status));
    MemoryDestination faults;
    faults.initialiseStatus = c.status;
    Outcome o = run(faults, Scenario::kPrepare);
    EXPECT_EQ(o.exitCode, c.refused ? kExitPrinterUnusable : kCompleted);
    if (c.refused) {
      EXPECT_EQ(o.out, kPrompt + kPromptBlank + kUnusable);
      EXPECT_EQ(o.reasons, "kantero: printer: it plays a fault\n");
      EXPECT_EQ(o.calls, (std::vector<std::string>{"attempt", "initialise", "abandon"}));
    } else {
      EXPECT_EQ(o.out, kPrompt + kPromptBlank);
      EXPECT_EQ(o.reasons, "");
      EXPECT_EQ(o.calls, (std::vector<std::string>{"attempt", "initialise", blockLine(kReset, 2),
                                                   "abandon"}));
    }
  }
}

// A destination refused for good (no such folder, access denied) is the
// unusable printer: no waiting, nothing sent.
TEST(Channel, UnusableDestinationEndsTheRunWithoutSending) {
  MemoryDestination faults;
  faults.unusable = true;
  Outcome o = run(faults, Scenario::kPage);
  EXPECT_EQ(o.exitCode, kExitPrinterUnusable);
  EXPECT_EQ(o.out, kPrompt + kPromptBlank + kUnusable);
  EXPECT_EQ(o.reasons, "kantero: printer: it plays a fault\n");
  EXPECT_EQ(o.calls, std::vector<std::string>{"attempt"});
}

// A printer that is one of the run's own files (its picture, a table) is
// refused before anything reaches it, and the page it would have held is
// dropped.
TEST(Channel, PrinterThatIsAnInputIsRefusedBeforeAnythingIsSent) {
  const std::vector<std::string> inputs = {"pic.Q0", "pic.fal", "pic.dth"};
  for (const std::string& written : inputs) {
    SCOPED_TRACE(written);
    Outcome o = run(MemoryDestination{}, Scenario::kPage, inputs, written);
    EXPECT_EQ(o.exitCode, kExitPrinterUnusable);
    EXPECT_EQ(o.out, kPrompt + kPromptBlank + kUnusable);
    EXPECT_EQ(o.reasons, "kantero: printer: this is " + written +
                             ", which the run reads; it is left as it was\n");
    EXPECT_EQ(o.calls, (std::vector<std::string>{"attempt", "abandon"}));
  }
  Outcome o = run(MemoryDestination{}, Scenario::kPage, inputs, "other.Q0");
  EXPECT_EQ(o.exitCode, kCompleted);
}

TEST(Channel, PageEndsWithTheEjectAsOneBlockThenFinishes) {
  Outcome o = run(MemoryDestination{}, Scenario::kPage);
  EXPECT_EQ(o.exitCode, kCompleted);
  EXPECT_EQ(o.out, kPrompt + kPromptBlank);
  EXPECT_EQ(o.calls, (std::vector<std::string>{"attempt", "initialise", blockLine(kReset, 2),
                                               blockLine(largestDataBlock(), 321),
                                               blockLine(kEject, 3), "finish"}));
}

// A block not taken whole, whichever it is and however little is missing,
// ends the run with exit code 9; nothing is sent after it and the page is
// neither ejected nor finished.
TEST(Channel, BlockNotTakenWholeEndsTheRun) {
  const std::vector<uint8_t> data = largestDataBlock();
  struct Case {
    const char* name;
    int block;  // 0 the reset, 1 the data block, 2 the eject
    const std::vector<uint8_t>* bytes;
    int taken;
  };
  const Case cases[] = {
      {"reset, none taken", 0, &kReset, 0}, {"reset, 1 byte short", 0, &kReset, 1},
      {"data, none taken", 1, &data, 0},    {"data, 1 byte short", 1, &data, 320},
      {"eject, none taken", 2, &kEject, 0}, {"eject, 1 byte short", 2, &kEject, 2},
  };
  const std::vector<std::string> sent = {blockLine(kReset, 2), blockLine(data, 321)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryDestination faults;
    faults.failingBlock = c.block;
    faults.bytesTakenOfFailingBlock = c.taken;
    Outcome o = run(faults, Scenario::kPage);
    EXPECT_EQ(o.exitCode, kExitNotTaken);
    EXPECT_EQ(o.out, kPrompt + kPromptBlank + kNotAll);
    EXPECT_EQ(o.reasons, "kantero: printer: it plays a fault\n");
    std::vector<std::string> expected = {"attempt", "initialise"};
    expected.insert(expected.end(), sent.begin(), sent.begin() + c.block);
    expected.push_back(blockLine(*c.bytes, c.taken));
    // The page was not ejected: the destination hands on what it holds.
    expected.push_back("abandon");
    EXPECT_EQ(o.calls, expected);
  }
}

// The destination could not finish the page (close failed, job not
// accepted): the bytes did not all reach the printer.
TEST(Channel, FailingFinishEndsTheRunWithExitCode9) {
  MemoryDestination faults;
  faults.failFinish = true;
  Outcome o = run(faults, Scenario::kPage);
  EXPECT_EQ(o.exitCode, kExitNotTaken);
  EXPECT_EQ(o.out, kPrompt + kPromptBlank + kNotAll);
  EXPECT_EQ(o.reasons, "kantero: printer: it plays a fault\n");
  ASSERT_GE(o.calls.size(), 2u);
  EXPECT_EQ(o.calls.back(), "finish");  // ejected: nothing left to abandon
  EXPECT_EQ(o.calls[o.calls.size() - 2], blockLine(kEject, 3));
}

}  // namespace
}  // namespace kantero
