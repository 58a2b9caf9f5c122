#include "common/failure.h"

#include <cstdlib>

namespace kantero {
namespace {
constexpr int kMaxCleanups = 4;
void (*cleanups[kMaxCleanups])() = {};
int cleanupCount = 0;
#ifdef KANTERO_FUZZING
void (*runEndHook)(int) = nullptr;
#endif
}  // namespace

#ifdef KANTERO_FUZZING
void setRunEndHook(void (*hook)(int exitCode)) { runEndHook = hook; }
#endif

void addCleanup(void (*cleanup)()) {
  if (cleanupCount < kMaxCleanups) cleanups[cleanupCount++] = cleanup;
}

void endRun(int exitCode) {
  flushMessages();
  for (int i = 0; i < cleanupCount; ++i) cleanups[i]();
#ifdef KANTERO_FUZZING
  if (runEndHook != nullptr) {
    runEndHook(exitCode);
    std::abort();  // a hook that returns would break [[noreturn]]
  }
#endif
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
