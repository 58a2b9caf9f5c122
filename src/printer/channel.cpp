#include "printer/channel.h"

#include <time.h>

#include "common/failure.h"
#include "printer/commands.h"

namespace kantero {
namespace {

constexpr int kUnusableStatus = 2;

}  // namespace

PrinterChannel::PrinterChannel(Destination& destination, Screen& screen, int pauseMilliseconds)
    : destination_(destination), screen_(screen), pauseMilliseconds_(pauseMilliseconds) {}

PrinterChannel::~PrinterChannel() {
  if (pageOpen_) destination_.settle();
}

// A break (SIGINT) ends the process while it sleeps.
void PrinterChannel::pause() const {
  timespec t{pauseMilliseconds_ / 1000, (pauseMilliseconds_ % 1000) * 1000000L};
  nanosleep(&t, nullptr);
}

void PrinterChannel::prepare() {
  screen_.showPrompt(MessageId::kPrinterPrompt);
  Readiness readiness;
  while ((readiness = destination_.attempt()) == Readiness::kSwitchedOff) pause();
  screen_.show(MessageId::kPrinterPromptBlank);
  pageOpen_ = readiness == Readiness::kReady;
  const int status =
      readiness == Readiness::kUnusable ? kUnusableStatus : destination_.initialise();
  if (status == kUnusableStatus) {
    throw Failure::withNumber(MessageId::kPrinterUnusable, status, kExitPrinterUnusable);
  }
  sendBlock(kResetCommand, sizeof kResetCommand);
}

void PrinterChannel::sendBlock(const uint8_t* bytes, int count) {
  if (destination_.write(bytes, count).count != 0) {
    throw Failure(MessageId::kNotAllOutput, kExitNotTaken);
  }
}

void PrinterChannel::drain() {
  if (!destination_.drain()) throw Failure(MessageId::kNotAllOutput, kExitNotTaken);
}

void PrinterChannel::ejectPage() {
  sendBlock(kPageEjectCommand, sizeof kPageEjectCommand);
  pageOpen_ = false;
  if (!destination_.finishPage()) throw Failure(MessageId::kNotAllOutput, kExitNotTaken);
}

}  // namespace kantero
