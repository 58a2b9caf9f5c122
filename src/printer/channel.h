// The printer channel: the only way kantero's bytes reach the printer.
//
// prepare() waits for the printer, initialises and resets it; sendBlock()
// hands one command (the data command with its data counts as one) to the
// printer in one call; ejectPage() ends the page. Every failure throws
// Failure: an unusable printer with kExitPrinterUnusable, a block not
// taken whole with kExitNotTaken. After a failure nothing more is sent.
#pragma once

#include <cstdint>

#include "common/screen.h"
#include "printer/destination.h"

namespace kantero {

class PrinterChannel {
 public:
  // The pause between readiness attempts, so that the wait does not burn
  // the processor.
  static constexpr int kReadinessPauseMilliseconds = 200;

  // destination and screen must outlive the channel.
  PrinterChannel(Destination& destination, Screen& screen,
                 int pauseMilliseconds = kReadinessPauseMilliseconds);
  // A channel that ends with its page not ejected (a failure on the way)
  // lets the destination hand on what it holds back (Destination::settle).
  ~PrinterChannel();
  PrinterChannel(const PrinterChannel&) = delete;
  PrinterChannel& operator=(const PrinterChannel&) = delete;

  // Shows the prompt "please switch the printer on" once, tries the printer
  // until it answers (pausing between attempts; a break ends the run
  // there), blanks the prompt out, initialises the printer and refuses it
  // when the status is 2 ("プリンターが使用できません(2)"), then sends the reset.
  void prepare();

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

  Destination& destination_;
  Screen& screen_;
  int pauseMilliseconds_;
  bool pageOpen_ = false;  // the printer answered and the page is not ejected yet
};

}  // namespace kantero
