// SPDX-License-Identifier: Apache-2.0
#include "printer/channel.h"

#include <time.h>

#include "common/failure.h"

namespace kantero {

PrinterChannel::PrinterChannel(Destination& destination, PrinterEvents& events,
                               int pauseMilliseconds)
    : destination_(destination), events_(events), pauseMilliseconds_(pauseMilliseconds) {}

PrinterChannel::~PrinterChannel() {
  if (jobOpen_) destination_.abandon();
}

void PrinterChannel::unusable(const std::string& problem) {
  events_.printerUnusable(destination_.name(), problem);
  throw Failure::withNumber(MessageId::kPrinterUnusable, kStatusUnusable, kExitPrinterUnusable,
                            "the printer cannot be used: " + destination_.name() + ": " + problem);
}

void PrinterChannel::notTaken() {
  const std::string problem = destination_.problem();
  events_.bytesNotTaken(destination_.name(), problem);
  throw Failure(MessageId::kNotAllOutput, kExitNotTaken,
                "the printer did not take all the data: " + destination_.name() + ": " + problem);
}

// A break (SIGINT) ends the process while it sleeps.
void PrinterChannel::pause() const {
  timespec t{pauseMilliseconds_ / 1000, (pauseMilliseconds_ % 1000) * 1000000L};
  nanosleep(&t, nullptr);
}

void PrinterChannel::prepare(const std::vector<std::string>& inputs) {
  events_.waitingForPrinter();
  Readiness readiness;
  bool waitTold = false;
  while ((readiness = destination_.attempt()) == Readiness::kSwitchedOff) {
    if (!waitTold) events_.printerNotAnswering(destination_.name(), destination_.problem());
    waitTold = true;
    pause();
  }
  events_.waitOver();
  if (readiness == Readiness::kUnusable) unusable(destination_.problem());
  jobOpen_ = true;
  for (const std::string& input : inputs) {
    if (destination_.writesInto(input)) {
      unusable("this is " + input + ", which the run reads; it is left as it was");
    }
  }
  if (destination_.initialise() == kStatusUnusable) unusable(destination_.problem());
}

void PrinterChannel::sendBlock(const uint8_t* bytes, int count) {
  if (destination_.write(bytes, count).notTaken != 0) notTaken();
}

void PrinterChannel::drain() {
  if (!destination_.drain().ok) notTaken();
}

void PrinterChannel::finishPage() {
  if (!destination_.finishPage().ok) notTaken();
}

void PrinterChannel::finishJob() {
  jobOpen_ = false;
  if (!destination_.finishJob().ok) notTaken();
}

}  // namespace kantero
