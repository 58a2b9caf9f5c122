// The printer channel: the only way kantero's bytes reach the printer.
//
// prepare() waits for the printer, initialises and resets it; sendBlock()
// hands one command (the data command with its data counts as one) to the
// printer in one call; ejectPage() ends the page. Every failure throws
// Failure: an unusable printer with kExitPrinterUnusable, a block not
// taken whole with kExitNotTaken. After a failure nothing more is sent.
//
// Beside the screen's texts, the channel says in one English line why,
// as Linux tools do ("kantero: /dev/usb/lp0: Permission denied"):
// whenever the printer is unusable, whenever a block is not taken, and
// once per channel when the first readiness attempt fails ("kantero:
// waiting for socket://printer:9100: Connection refused"), so that the
// user knows what the prompt waits for.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/screen.h"
#include "printer/destination.h"

namespace kantero {

class PrinterChannel {
 public:
  // The pause between readiness attempts, so that the wait does not burn
  // the processor.
  static constexpr int kReadinessPauseMilliseconds = 200;

  // destination, screen and reasons (where the English lines go) must
  // outlive the channel.
  PrinterChannel(Destination& destination, Screen& screen,
                 int pauseMilliseconds = kReadinessPauseMilliseconds, FILE* reasons = stderr);
  // A channel that ends with its page not ejected (a failure on the way)
  // lets the destination drop or hand on the page (Destination::abandon).
  ~PrinterChannel();
  PrinterChannel(const PrinterChannel&) = delete;
  PrinterChannel& operator=(const PrinterChannel&) = delete;

  // Shows the prompt "please switch the printer on" once, tries the printer
  // until it answers (pausing between attempts; a break ends the run
  // there), blanks the prompt out, initialises the printer and refuses it
  // when the status is 2 ("プリンターが使用できません(2)"), then sends the reset.
  // A printer that writes into one of inputs (the files the run reads) is
  // refused the same way before anything is sent, so that printing never
  // destroys its own picture.
  void prepare(const std::vector<std::string>& inputs = {});

  // Sends count bytes as one block; "全部、出力出来なかったの ;_;" when not all
  // were taken.
  void sendBlock(const uint8_t* bytes, int count);

  // Makes sure every block sent so far has really been taken, so that a
  // failure held back by the destination (a full disk under a gathered
  // file) ends the run now, before the page is said to be finished.
  void drain();

  // Sends the page eject, then lets the destination finish the page.
  void ejectPage();

 private:
  void pause() const;
  // Writes "kantero: " + what + ": " + the destination's problem.
  void tell(const std::string& what, const std::string& problem);
  [[noreturn]] void unusable(const std::string& problem);
  [[noreturn]] void notTaken();

  Destination& destination_;
  Screen& screen_;
  int pauseMilliseconds_;
  FILE* reasons_;
  bool pageOpen_ = false;  // the printer answered and the page is not ejected yet
};

}  // namespace kantero
