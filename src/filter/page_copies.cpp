#include "filter/page_copies.h"

namespace kantero {

void PageCopies::startRecording() {
  bytes_.clear();
  blockSizes_.clear();
  recording_ = true;
}

void PageCopies::sendAgain(PrinterChannel& channel) {
  const bool wasRecording = recording_;
  recording_ = false;
  size_t at = 0;
  for (int size : blockSizes_) {
    channel.sendBlock(bytes_.data() + at, size);
    at += static_cast<size_t>(size);
  }
  recording_ = wasRecording;
}

BytesNotTaken PageCopies::write(const uint8_t* bytes, int count) {
  if (recording_) {
    bytes_.insert(bytes_.end(), bytes, bytes + count);
    blockSizes_.push_back(count);
  }
  return printer_.write(bytes, count);
}

}  // namespace kantero
