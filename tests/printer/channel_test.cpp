// SPDX-License-Identifier: Apache-2.0
// The printer channel against the memory destination: the readiness wait,
// the initialisation status, block output, the pages and the end of the
// job, and how each failure ends it. Each case logs every call the channel
// makes on its destination and every event it reports.
#include "printer/channel.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/failure.h"
#include "gtest/gtest.h"
#include "support/memory_destination.h"

namespace kantero {
namespace {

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
// bytes offered, "drain", "finish page", "finish job", "abandon".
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
  Written write(const uint8_t* bytes, int count) override {
    Written left = memory_.write(bytes, count);
    calls.push_back("block " + hex(bytes, count) + " taken " +
                    std::to_string(count - left.notTaken));
    return left;
  }
  Outcome drain() override {
    calls.push_back("drain");
    return Outcome::done();
  }
  Outcome finishPage() override {
    calls.push_back("finish page");
    memory_.finishPage();
    return failFinishPage ? Outcome::failed(EIO) : Outcome::done();
  }
  Outcome finishJob() override {
    calls.push_back("finish job");
    return memory_.finishJob();
  }
  void abandon() override { calls.push_back("abandon"); }
  bool writesInto(const std::string& path) const override { return path == writtenInput; }
  std::string name() const override { return "printer"; }
  std::string problem() const override { return "it plays a fault"; }

  std::string writtenInput;     // the input this destination writes into
  bool failFinishPage = false;  // the end of a page fails

  std::vector<std::string> calls;

 private:
  MemoryDestination& memory_;
};

// Logs every event as one line.
class LoggingEvents final : public PrinterEvents {
 public:
  void waitingForPrinter() override { lines.push_back("waiting"); }
  void printerNotAnswering(const std::string& printer, const std::string& reason) override {
    lines.push_back("not answering: " + printer + ": " + reason);
  }
  void waitOver() override { lines.push_back("wait over"); }
  void printerUnusable(const std::string& printer, const std::string& reason) override {
    lines.push_back("unusable: " + printer + ": " + reason);
  }
  void bytesNotTaken(const std::string& printer, const std::string& reason) override {
    lines.push_back("not taken: " + printer + ": " + reason);
  }
  std::vector<std::string> lines;
};

const std::vector<uint8_t> kFirstPage = {0x1B, 0x40, 0x01, 0x02};
const std::vector<uint8_t> kSecondPage = {0x1B, 0x19, 0x52};

std::string blockLine(const std::vector<uint8_t>& bytes, int taken) {
  return "block " + hex(bytes.data(), static_cast<int>(bytes.size())) + " taken " +
         std::to_string(taken);
}

enum class Scenario {
  kPrepare,  // prepare only
  kJob,      // prepare, then two pages of one block each, then the end of the job
};

struct Ended {
  int exitCode = kCompleted;
  MessageId message = MessageId::kCount;
  std::string reason;  // the failure's
  std::vector<std::string> events;
  std::vector<std::string> calls;
};

struct Faults {
  MemoryDestination memory;
  std::vector<std::string> inputs;
  std::string writtenInput;
  bool failFinishPage = false;
};

// Runs the scenario on a channel of its own over a memory destination that
// plays the faults, and returns how it ended, what it reported and what
// reached the destination.
Ended run(Faults faults, Scenario scenario) {
  LoggingDestination logging(faults.memory);
  logging.writtenInput = faults.writtenInput;
  logging.failFinishPage = faults.failFinishPage;
  LoggingEvents events;
  Ended outcome;
  try {
    PrinterChannel channel(logging, events, 1);
    channel.prepare(faults.inputs);
    if (scenario == Scenario::kJob) {
      for (const std::vector<uint8_t>* page : {&kFirstPage, &kSecondPage}) {
        channel.sendBlock(page->data(), static_cast<int>(page->size()));
        channel.drain();
        channel.finishPage();
      }
      channel.finishJob();
    }
  } catch (const Failure& failure) {
    outcome.exitCode = failure.exitCode();
    outcome.message = failure.message();
    outcome.reason = failure.reason();
  }
  outcome.events = events.lines;
  outcome.calls = logging.calls;
  return outcome;
}

using Lines = std::vector<std::string>;

// Ready at once, or only after k attempts that find it switched off: the
// wait is reported once, why once however long it lasts, and its end.
TEST(Channel, WaitsUntilThePrinterAnswers) {
  for (int switchedOff : {0, 1, 3, 25}) {
    SCOPED_TRACE("switched off for " + std::to_string(switchedOff) + " attempts");
    Faults faults;
    faults.memory.switchedOffAttempts = switchedOff;
    Ended o = run(faults, Scenario::kPrepare);
    EXPECT_EQ(o.exitCode, kCompleted);
    Lines events = {"waiting"};
    if (switchedOff > 0) events.push_back("not answering: printer: it plays a fault");
    events.push_back("wait over");
    EXPECT_EQ(o.events, events);
    Lines expected(switchedOff + 1, "attempt");
    expected.push_back("initialise");
    // The channel ends with its job not finished: the destination hands on
    // what it holds.
    expected.push_back("abandon");
    EXPECT_EQ(o.calls, expected);
  }
}

// The pages of a job follow one another on the one destination, each
// finished, then the job; nothing is abandoned.
TEST(Channel, JobOfTwoPagesFinishesEachPageThenTheJob) {
  Ended o = run(Faults{}, Scenario::kJob);
  EXPECT_EQ(o.exitCode, kCompleted) << o.reason;
  EXPECT_EQ(o.calls,
            (Lines{"attempt", "initialise", blockLine(kFirstPage, 4), "drain", "finish page",
                   blockLine(kSecondPage, 3), "drain", "finish page", "finish job"}));
}

// Only the status 2 refuses the printer; anything else is accepted.
TEST(Channel, InitialisationStatusTwoRefusesThePrinter) {
  struct Case {
    int status;
    bool refused;
  };
  for (Case c :
       {Case{0, false}, Case{1, false}, Case{2, true}, Case{3, false}, Case{0x90, false}}) {
    SCOPED_TRACE("status " + std::to_string(c.status));
    Faults faults;
    faults.memory.initialiseStatus = c.status;
    Ended o = run(faults, Scenario::kPrepare);
    EXPECT_EQ(o.exitCode, c.refused ? kExitPrinterUnusable : kCompleted);
    Lines events = {"waiting", "wait over"};
    if (c.refused) {
      events.push_back("unusable: printer: it plays a fault");
      EXPECT_EQ(o.message, MessageId::kPrinterUnusable);
      EXPECT_EQ(o.reason, "the printer cannot be used: printer: it plays a fault");
    }
    EXPECT_EQ(o.events, events);
    EXPECT_EQ(o.calls, (Lines{"attempt", "initialise", "abandon"}));
  }
}

// A destination refused for good (no such folder, access denied) is the
// unusable printer: no waiting, nothing sent, nothing to abandon.
TEST(Channel, UnusableDestinationEndsTheJobWithoutSending) {
  Faults faults;
  faults.memory.unusable = true;
  Ended o = run(faults, Scenario::kJob);
  EXPECT_EQ(o.exitCode, kExitPrinterUnusable);
  EXPECT_EQ(o.message, MessageId::kPrinterUnusable);
  EXPECT_EQ(o.events, (Lines{"waiting", "wait over", "unusable: printer: it plays a fault"}));
  EXPECT_EQ(o.calls, Lines{"attempt"});
}

// A printer that is one of the run's own files (its picture, a table) is
// refused before anything reaches it, and the job it would have held is
// dropped.
TEST(Channel, PrinterThatIsAnInputIsRefusedBeforeAnythingIsSent) {
  const Lines inputs = {"pic.Q0", "pic.fal", "pic.dth"};
  for (const std::string& written : inputs) {
    SCOPED_TRACE(written);
    Faults faults;
    faults.inputs = inputs;
    faults.writtenInput = written;
    Ended o = run(faults, Scenario::kJob);
    EXPECT_EQ(o.exitCode, kExitPrinterUnusable);
    const std::string why = "this is " + written + ", which the run reads; it is left as it was";
    EXPECT_EQ(o.events.back(), "unusable: printer: " + why);
    EXPECT_EQ(o.reason, "the printer cannot be used: printer: " + why);
    EXPECT_EQ(o.calls, (Lines{"attempt", "abandon"}));
  }
  Faults other;
  other.inputs = inputs;
  other.writtenInput = "other.Q0";
  EXPECT_EQ(run(other, Scenario::kJob).exitCode, kCompleted);
}

// A block not taken whole, whichever it is and however little is missing,
// ends the job with exit code 9; nothing is sent after it and the job is
// abandoned. A page or a job that cannot be finished is the same failure.
TEST(Channel, BlockNotTakenOrPageNotFinishedEndsTheJob) {
  struct Case {
    const char* name;
    int block;  // the block that is not taken whole, -1 none
    int taken;
    bool failFinishPage, failFinishJob;
    Lines calls;  // after attempt and initialise
  };
  const Case cases[] = {
      {"first page, none taken", 0, 0, false, false, {blockLine(kFirstPage, 0), "abandon"}},
      {"first page, 1 byte short", 0, 3, false, false, {blockLine(kFirstPage, 3), "abandon"}},
      {"second page, 1 byte short",
       1,
       2,
       false,
       false,
       {blockLine(kFirstPage, 4), "drain", "finish page", blockLine(kSecondPage, 2), "abandon"}},
      {"page not finished",
       -1,
       0,
       true,
       false,
       {blockLine(kFirstPage, 4), "drain", "finish page", "abandon"}},
      // The job is over either way: nothing is left to abandon.
      {"job not finished",
       -1,
       0,
       false,
       true,
       {blockLine(kFirstPage, 4), "drain", "finish page", blockLine(kSecondPage, 3), "drain",
        "finish page", "finish job"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Faults faults;
    faults.memory.failingBlock = c.block;
    faults.memory.bytesTakenOfFailingBlock = c.taken;
    faults.memory.failFinish = c.failFinishJob;
    faults.failFinishPage = c.failFinishPage;
    Ended o = run(faults, Scenario::kJob);
    EXPECT_EQ(o.exitCode, kExitNotTaken);
    EXPECT_EQ(o.message, MessageId::kNotAllOutput);
    EXPECT_EQ(o.reason, "the printer did not take all the data: printer: it plays a fault");
    EXPECT_EQ(o.events.back(), "not taken: printer: it plays a fault");
    Lines expected = {"attempt", "initialise"};
    expected.insert(expected.end(), c.calls.begin(), c.calls.end());
    EXPECT_EQ(o.calls, expected);
  }
}

}  // namespace
}  // namespace kantero
