// SPDX-License-Identifier: Apache-2.0
#include "support/memory_destination.h"

#include <cerrno>

namespace kantero {

Readiness MemoryDestination::attempt() {
  ++attempts;
  if (unusable) return Readiness::kUnusable;
  return attempts <= switchedOffAttempts ? Readiness::kSwitchedOff : Readiness::kReady;
}

Written MemoryDestination::write(const uint8_t* bytes, int count) {
  int index = static_cast<int>(blocks.size());
  int taken =
      index == failingBlock && bytesTakenOfFailingBlock < count ? bytesTakenOfFailingBlock : count;
  blocks.emplace_back(reinterpret_cast<const char*>(bytes), static_cast<size_t>(taken));
  return {count - taken, taken < count ? EIO : 0};
}

Outcome MemoryDestination::finishPage() {
  ++pagesFinished;
  return Outcome::done();
}

Outcome MemoryDestination::finishJob() {
  finished = true;
  return failFinish ? Outcome::failed(EIO) : Outcome::done();
}

std::string MemoryDestination::stream() const {
  std::string all;
  for (const std::string& b : blocks) all += b;
  return all;
}

}  // namespace kantero
