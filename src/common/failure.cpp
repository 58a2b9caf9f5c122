#include "common/failure.h"

#include <cstdlib>

namespace kantero {
namespace {
void (*cleanupHook)() = nullptr;
}

void setCleanup(void (*cleanup)()) { cleanupHook = cleanup; }

void endRun(int exitCode) {
  flushMessages();
  if (cleanupHook != nullptr) cleanupHook();
  std::exit(exitCode);
}

void fail(MessageId id, int exitCode) {
  showLine(id);
  endRun(exitCode);
}

void failWithText(MessageId id, const char* text, int exitCode) {
  showWithText(id, text);
  endRun(exitCode);
}

void failWithNumber(MessageId id, int number, int exitCode) {
  showWithNumber(id, number);
  endRun(exitCode);
}

}  // namespace kantero
