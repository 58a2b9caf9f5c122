#include "printer/channel.h"

#include <time.h>

#include "common/failure.h"
#include "common/messages.h"

namespace kantero {
namespace {

Destination* chosen = nullptr;
bool ready = false;  // the printer has been prepared in this run
int pauseMilliseconds = 200;

Destination& printer() {
  if (chosen == nullptr) chosen = &destinationFromEnvironment();
  return *chosen;
}

// The pause between readiness attempts. A break (SIGINT) ends the process
// while it sleeps.
void pause() {
  timespec t{pauseMilliseconds / 1000, (pauseMilliseconds % 1000) * 1000000L};
  nanosleep(&t, nullptr);
}

constexpr uint8_t kReset[] = {0x1B, 0x40};
constexpr uint8_t kPageEject[] = {0x1B, 0x19, 0x52};
constexpr int kUnusableStatus = 2;

}  // namespace

void usePrinter(Destination* destination) {
  chosen = destination;
  ready = false;
}
void setReadinessPause(int milliseconds) { pauseMilliseconds = milliseconds; }

void preparePrinter() {
  Destination& destination = printer();
  show(MessageId::kPrinterPrompt);
  flushMessages();
  Readiness readiness;
  while ((readiness = destination.attempt()) == Readiness::kSwitchedOff) pause();
  show(MessageId::kPrinterPromptBlank);
  ready = readiness == Readiness::kReady;
  int status = readiness == Readiness::kUnusable ? kUnusableStatus : destination.initialise();
  if (status == kUnusableStatus) {
    failWithNumber(MessageId::kPrinterUnusable, status, kExitPrinterUnusable);
  }
  sendBlock(sizeof kReset, kReset);
}

void settlePrinter() {
  if (ready) chosen->settle();
}

void drainPrinter() {
  if (!printer().drain()) fail(MessageId::kNotAllOutput, kExitNotTaken);
}

void sendBlock(int16_t count, const uint8_t* bytes) {
  if (printer().write(bytes, count) != 0) fail(MessageId::kNotAllOutput, kExitNotTaken);
}

void ejectPage() {
  sendBlock(sizeof kPageEject, kPageEject);
  ready = false;
  if (!printer().finishPage()) fail(MessageId::kNotAllOutput, kExitNotTaken);
}

}  // namespace kantero
