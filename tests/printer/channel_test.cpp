// The printer channel against the memory destination: the readiness wait,
// the prompt, the initialisation status, the reset, block output and the
// page eject, and how each failure ends the run.
//
// Every case runs in a child process (a death test), because a failure ends
// the process and the channel keeps static state. The child sends standard
// output to a file and logs every call the channel makes on its destination
// to another, written straight to the descriptor so that nothing is lost when
// the process ends; the parent then reads both.
#include "printer/channel.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/messages.h"
#include "common/state.h"
#include "gtest/gtest.h"
#include "printer/memory_destination.h"
#include "support/temp_folder.h"

namespace kantero {
namespace {

using testing::TempFolder;

const std::string kPrompt = "\rプリンターの電源を入れてください。";
const std::string kBlank = "\r" + std::string(34, ' ') + "\r";
const std::string kUnusable = "プリンターが使用できません(2)\n";
const std::string kNotAll = "全部、出力出来なかったの ;_;\n";

// The exit code of a child whose scenario ran to its end.
constexpr int kCompleted = 42;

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
// bytes offered, "finish".
class LoggingDestination final : public Destination {
 public:
  LoggingDestination(MemoryDestination& memory, int logFd) : memory_(memory), logFd_(logFd) {}

  Readiness attempt() override {
    log("attempt");
    return memory_.attempt();
  }
  int initialise() override {
    log("initialise");
    return memory_.initialise();
  }
  int write(const uint8_t* bytes, int count) override {
    int left = memory_.write(bytes, count);
    log("block " + hex(bytes, count) + " taken " + std::to_string(count - left));
    return left;
  }
  bool finishPage() override {
    log("finish");
    return memory_.finishPage();
  }

 private:
  void log(const std::string& line) {
    std::string text = line + "\n";
    if (::write(logFd_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      std::_Exit(101);
    }
  }

  MemoryDestination& memory_;
  int logFd_;
};

struct Faults {
  int switchedOffAttempts = 0;
  bool unusable = false;
  int initialiseStatus = 0;
  int failingBlock = -1;
  int bytesTaken = 0;
  bool failFinish = false;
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
  kPrepare,  // preparePrinter only
  kPage,     // preparePrinter, the largest data block, ejectPage
};

struct Outcome {
  std::string out;
  std::vector<std::string> calls;
};

class ChannelTest : public ::testing::Test {
 protected:
  // Runs the scenario in a child with the faults, expects it to end with
  // exitCode (kCompleted when it ran to its end), and returns what the child
  // showed and what reached its destination.
  Outcome run(const Faults& faults, Scenario scenario, int exitCode) {
    std::string outPath = folder_.file("stdout");
    std::string logPath = folder_.file("calls");
    EXPECT_EXIT(
        {
          std::fflush(stdout);
          int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
          int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
          if (out < 0 || log < 0 || dup2(out, STDOUT_FILENO) < 0) std::_Exit(100);
          clearState();
          useUtf8Messages(true);
          MemoryDestination memory;
          memory.switchedOffAttempts = faults.switchedOffAttempts;
          memory.unusable = faults.unusable;
          memory.initialiseStatus = faults.initialiseStatus;
          memory.failingBlock = faults.failingBlock;
          memory.bytesTakenOfFailingBlock = faults.bytesTaken;
          memory.failFinish = faults.failFinish;
          LoggingDestination logging(memory, log);
          usePrinter(&logging);
          setReadinessPause(1);
          preparePrinter();
          if (scenario == Scenario::kPage) {
            std::vector<uint8_t> block = largestDataBlock();
            sendBlock(static_cast<int16_t>(block.size()), block.data());
            ejectPage();
          }
          std::fflush(stdout);
          std::_Exit(kCompleted);
        },
        ::testing::ExitedWithCode(exitCode), "");
    Outcome outcome;
    outcome.out = folder_.read("stdout");
    std::string log = folder_.read("calls");
    for (size_t at = 0; at < log.size();) {
      size_t end = log.find('\n', at);
      outcome.calls.push_back(log.substr(at, end - at));
      at = end + 1;
    }
    return outcome;
  }

  TempFolder folder_;
};

// Ready at once, or only after k attempts that find it switched off: the
// prompt is shown once and blanked, then the reset goes out as one block.
TEST_F(ChannelTest, WaitsUntilThePrinterAnswersThenResetsIt) {
  for (int switchedOff : {0, 1, 3, 25}) {
    SCOPED_TRACE("switched off for " + std::to_string(switchedOff) + " attempts");
    Faults faults;
    faults.switchedOffAttempts = switchedOff;
    Outcome o = run(faults, Scenario::kPrepare, kCompleted);
    EXPECT_EQ(o.out, kPrompt + kBlank);
    std::vector<std::string> expected(switchedOff + 1, "attempt");
    expected.push_back("initialise");
    expected.push_back(blockLine(kReset, 2));
    EXPECT_EQ(o.calls, expected);
  }
}

// Only the status 2 refuses the printer; anything else is accepted and the
// reset follows.
TEST_F(ChannelTest, InitialisationStatusTwoRefusesThePrinter) {
  struct Case {
    int status;
    bool refused;
  };
  for (Case c :
       {Case{0, false}, Case{1, false}, Case{2, true}, Case{3, false}, Case{0x90, false}}) {
    SCOPED_TRACE("status " + std::to_string(c.status));
    Faults faults;
    faults.initialiseStatus = c.status;
    Outcome o = run(faults, Scenario::kPrepare, c.refused ? 3 : kCompleted);
    if (c.refused) {
      EXPECT_EQ(o.out, kPrompt + kBlank + kUnusable);
      EXPECT_EQ(o.calls, (std::vector<std::string>{"attempt", "initialise"}));
    } else {
      EXPECT_EQ(o.out, kPrompt + kBlank);
      EXPECT_EQ(o.calls, (std::vector<std::string>{"attempt", "initialise", blockLine(kReset, 2)}));
    }
  }
}

// A destination refused for good (no such folder, access denied) is the
// unusable printer: no waiting, nothing sent.
TEST_F(ChannelTest, UnusableDestinationEndsTheRunWithoutSending) {
  Faults faults;
  faults.unusable = true;
  Outcome o = run(faults, Scenario::kPage, 3);
  EXPECT_EQ(o.out, kPrompt + kBlank + kUnusable);
  EXPECT_EQ(o.calls, std::vector<std::string>{"attempt"});
}

TEST_F(ChannelTest, PageEndsWithTheEjectAsOneBlockThenFinishes) {
  Outcome o = run(Faults{}, Scenario::kPage, kCompleted);
  EXPECT_EQ(o.out, kPrompt + kBlank);
  EXPECT_EQ(o.calls, (std::vector<std::string>{"attempt", "initialise", blockLine(kReset, 2),
                                               blockLine(largestDataBlock(), 321),
                                               blockLine(kEject, 3), "finish"}));
}

// A block not taken whole, whichever it is and however little is missing,
// ends the run with exit code 9; nothing is sent after it and the page is
// neither ejected nor finished.
TEST_F(ChannelTest, BlockNotTakenWholeEndsTheRun) {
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
    Faults faults;
    faults.failingBlock = c.block;
    faults.bytesTaken = c.taken;
    Outcome o = run(faults, Scenario::kPage, 9);
    EXPECT_EQ(o.out, kPrompt + kBlank + kNotAll);
    std::vector<std::string> expected = {"attempt", "initialise"};
    expected.insert(expected.end(), sent.begin(), sent.begin() + c.block);
    expected.push_back(blockLine(*c.bytes, c.taken));
    EXPECT_EQ(o.calls, expected);
  }
}

// The destination could not finish the page (close failed, job not
// accepted): the bytes did not all reach the printer.
TEST_F(ChannelTest, FailingFinishEndsTheRunWithExitCode9) {
  Faults faults;
  faults.failFinish = true;
  Outcome o = run(faults, Scenario::kPage, 9);
  EXPECT_EQ(o.out, kPrompt + kBlank + kNotAll);
  ASSERT_FALSE(o.calls.empty());
  EXPECT_EQ(o.calls.back(), "finish");
  EXPECT_EQ(o.calls[o.calls.size() - 2], blockLine(kEject, 3));
}

}  // namespace
}  // namespace kantero
