// Copies of a page, for a raster whose page header asks for more than one
// (NumCopies): the printer makes no copies of its own, so the filter sends
// the page's blocks again, as they were halftoned the first time.
//
// A PageCopies sits between the channel and the real printer: it passes
// every block on, and while it records it also keeps them, so that the
// page can be sent again without reading or halftoning it again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "printer/channel.h"
#include "printer/destination.h"

namespace kantero {

class PageCopies final : public Destination {
 public:
  // printer must outlive this.
  explicit PageCopies(Destination& printer) : printer_(printer) {}

  // Keeps the blocks sent from now on, forgetting those of an earlier page.
  void startRecording();
  void stopRecording() { recording_ = false; }
  // Sends the recorded blocks again through channel, one by one as they
  // came (the channel's failures as always), not recording them again.
  void sendAgain(PrinterChannel& channel);

  Readiness attempt() override { return printer_.attempt(); }
  int initialise() override { return printer_.initialise(); }
  BytesNotTaken write(const uint8_t* bytes, int count) override;
  bool finishPage() override { return printer_.finishPage(); }
  void abandon() override { printer_.abandon(); }
  bool drain() override { return printer_.drain(); }
  std::string name() const override { return printer_.name(); }
  std::string problem() const override { return printer_.problem(); }

 private:
  Destination& printer_;
  bool recording_ = false;
  std::vector<uint8_t> bytes_;   // the blocks, one after the other
  std::vector<int> blockSizes_;  // how long each block is
};

}  // namespace kantero
