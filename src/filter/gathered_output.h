// The printer's blocks gathered into large pieces before they go on.
//
// Under CUPS the filter's standard output is a pipe into the backend, which
// kantero's standard-output printer writes block by block: three system
// calls and a wake-up of the backend for every row. The filter gathers the
// blocks and hands them on in pieces of 64 KiB, and whatever is gathered at
// the end of each page, so that every page reaches the printer whole when
// it is ejected. A piece the printer does not take shows as the block that
// was being sent not taken.
#pragma once

#include <cstdint>

#include "printer/destination.h"

namespace kantero {

class GatheredOutput final : public Destination {
 public:
  // printer must outlive this.
  explicit GatheredOutput(Destination& printer) : printer_(printer) {}

  Readiness attempt() override { return printer_.attempt(); }
  int initialise() override { return printer_.initialise(); }
  BytesNotTaken write(const uint8_t* bytes, int count) override;
  bool finishPage() override { return handOn() && printer_.finishPage(); }
  void settle() override {
    handOn();
    printer_.settle();
  }
  bool drain() override { return handOn() && printer_.drain(); }

 private:
  static constexpr int kPieceBytes = 1 << 16;

  // Hands the gathered bytes on; false when the printer did not take them.
  bool handOn();

  Destination& printer_;
  int gathered_ = 0;
  uint8_t piece_[kPieceBytes];
};

}  // namespace kantero
