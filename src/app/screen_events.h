// SPDX-License-Identifier: Apache-2.0
// The command line's answer to the page's events: its screen, in the run's
// encoding, and an English line on standard error that says why, as Linux
// tools do ("kantero: /dev/usb/lp0: Permission denied"): whenever the
// printer is unusable, whenever a block is not taken, and once per run when
// the first readiness attempt fails ("kantero: waiting for
// socket://printer:9100: Connection refused"), so that the user knows what
// the prompt waits for.
#pragma once

#include <cstdio>
#include <string>

#include "common/screen.h"
#include "page/page_events.h"

namespace kantero {

class ScreenEvents final : public PageEvents {
 public:
  // screen and reasons (where the English lines go) must outlive this.
  ScreenEvents(Screen& screen, FILE* reasons) : screen_(screen), reasons_(reasons) {}

  void waitingForPrinter() override { screen_.showPrompt(MessageId::kPrinterPrompt); }
  void printerNotAnswering(const std::string& printer, const std::string& reason) override {
    tell("waiting for " + printer, reason);
  }
  void waitOver() override { screen_.show(MessageId::kPrinterPromptBlank); }
  void printerUnusable(const std::string& printer, const std::string& reason) override {
    tell(printer, reason);
  }
  void bytesNotTaken(const std::string& printer, const std::string& reason) override {
    tell(printer, reason);
  }
  void progress(int done, int total) override { screen_.showProgress(done, total); }
  void pageFinished() override { screen_.showLine(MessageId::kPrintFinished); }

 private:
  // Writes "kantero: " + what + ": " + why.
  void tell(const std::string& what, const std::string& why);

  Screen& screen_;
  FILE* reasons_;
};

}  // namespace kantero
