#include "support/memory_destination.h"

namespace kantero {

Readiness MemoryDestination::attempt() {
  ++attempts;
  if (unusable) return Readiness::kUnusable;
  return attempts <= switchedOffAttempts ? Readiness::kSwitchedOff : Readiness::kReady;
}

BytesNotTaken MemoryDestination::write(const uint8_t* bytes, int count) {
  int index = static_cast<int>(blocks.size());
  int taken =
      index == failingBlock && bytesTakenOfFailingBlock < count ? bytesTakenOfFailingBlock : count;
  blocks.emplace_back(reinterpret_cast<const char*>(bytes), static_cast<size_t>(taken));
  return {count - taken};
}

bool MemoryDestination::finishPage() {
  finished = true;
  return !failFinish;
}

std::string MemoryDestination::stream() const {
  std::string all;
  for (const std::string& b : blocks) all += b;
  return all;
}

}  // namespace kantero
