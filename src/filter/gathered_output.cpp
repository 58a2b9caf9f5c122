#include "filter/gathered_output.h"

#include <cstring>

namespace kantero {

BytesNotTaken GatheredOutput::write(const uint8_t* bytes, int count) {
  if (count > kPieceBytes - gathered_ && !handOn()) return {count};
  if (count > kPieceBytes) return printer_.write(bytes, count);
  std::memcpy(piece_ + gathered_, bytes, static_cast<size_t>(count));
  gathered_ += count;
  return {0};
}

bool GatheredOutput::handOn() {
  if (gathered_ == 0) return true;
  const int count = gathered_;
  gathered_ = 0;
  return printer_.write(piece_, count).count == 0;
}

}  // namespace kantero
