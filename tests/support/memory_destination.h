// SPDX-License-Identifier: Apache-2.0
// A printer in memory, for tests and fuzzing: it keeps every block it is
// handed, and can play the faults of a real printer.
#pragma once

#include <string>
#include <vector>

#include "printer/destination.h"

namespace kantero {

class MemoryDestination final : public Destination {
 public:
  // Faults to play; all off by default.
  int switchedOffAttempts = 0;  // attempts that find the printer off
  bool unusable = false;        // every attempt is refused for good
  int initialiseStatus = 0;     // what initialise() reports
  int failingBlock = -1;        // index of the block that is not taken whole
  int bytesTakenOfFailingBlock = 0;
  bool failFinish = false;  // the end of the job fails

  // What happened.
  int attempts = 0;
  std::vector<std::string> blocks;
  int pagesFinished = 0;
  bool finished = false;  // the job was finished

  Readiness attempt() override;
  int initialise() override { return initialiseStatus; }
  Written write(const uint8_t* bytes, int count) override;
  Outcome finishPage() override;
  Outcome finishJob() override;
  std::string name() const override { return "memory"; }
  std::string problem() const override { return "the memory printer plays a fault"; }

  // All blocks, one after the other.
  std::string stream() const;
};

}  // namespace kantero
