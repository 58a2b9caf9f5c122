#include "printer/channel.h"

#include <time.h>

#include "common/failure.h"
#include "printer/commands.h"

namespace kantero {

PrinterChannel::PrinterChannel(Destination& destination, Screen& screen, int pauseMilliseconds,
                               FILE* reasons)
    : destination_(destination),
      screen_(screen),
      pauseMilliseconds_(pauseMilliseconds),
      reasons_(reasons) {}

PrinterChannel::~PrinterChannel() {
  if (pageOpen_) destination_.abandon();
}

void PrinterChannel::tell(const std::string& what, const std::string& problem) {
  std::fprintf(reasons_, "kantero: %s: %s\n", what.c_str(), problem.c_str());
  std::fflush(reasons_);
}

void PrinterChannel::unusable(const std::string& problem) {
  tell(destination_.name(), problem);
  throw Failure::withNumber(MessageId::kPrinterUnusable, kStatusUnusable, kExitPrinterUnusable);
}

void PrinterChannel::notTaken() {
  tell(destination_.name(), destination_.problem());
  throw Failure(MessageId::kNotAllOutput, kExitNotTaken);
}

// A break (SIGINT) ends the process while it sleeps.
void PrinterChannel::pause() const {
  timespec t{pauseMilliseconds_ / 1000, (pauseMilliseconds_ % 1000) * 1000000L};
  nanosleep(&t, nullptr);
}

void PrinterChannel::prepare(const std::vector<std::string>& inputs) {
  screen_.showPrompt(MessageId::kPrinterPrompt);
  Readiness readiness;
  bool waitTold = false;
  while ((readiness = destination_.attempt()) == Readiness::kSwitchedOff) {
    if (!waitTold) tell("waiting for " + destination_.name(), destination_.problem());
    waitTold = true;
    pause();
  }
  screen_.show(MessageId::kPrinterPromptBlank);
  if (readiness == Readiness::kUnusable) unusable(destination_.problem());
  pageOpen_ = true;
  for (const std::string& input : inputs) {
    if (destination_.writesInto(input)) {
      unusable("this is " + input + ", which the run reads; it is left as it was");
    }
  }
  if (destination_.initialise() == kStatusUnusable) unusable(destination_.problem());
  sendBlock(kResetCommand, sizeof kResetCommand);
}

void PrinterChannel::sendBlock(const uint8_t* bytes, int count) {
  if (destination_.write(bytes, count).count != 0) notTaken();
}

void PrinterChannel::drain() {
  if (!destination_.drain()) notTaken();
}

void PrinterChannel::ejectPage() {
  sendBlock(kPageEjectCommand, sizeof kPageEjectCommand);
  pageOpen_ = false;
  if (!destination_.finishPage()) notTaken();
}

}  // namespace kantero
