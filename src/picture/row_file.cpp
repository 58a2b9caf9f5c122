// SPDX-License-Identifier: Apache-2.0
#include "picture/row_file.h"

#include <cstring>
#include <utility>

#include "common/failure.h"

namespace kantero {

RowFile::RowFile(std::unique_ptr<ByteSource> bytes, int32_t rowBytes, MessageId endedMessage,
                 MessageId readErrorMessage)
    : bytes_(std::move(bytes)),
      rowBytes_(rowBytes),
      chunkBytes_(rowBytes <= kBufferBytes ? kBufferBytes / rowBytes * rowBytes : 0),
      endedMessage_(endedMessage),
      readErrorMessage_(readErrorMessage),
      rowStart_(buffer_) {}

RowFile::~RowFile() { close(); }

void RowFile::close() { bytes_.reset(); }

// Reads the next chunk behind the `kept` bytes of a row that an earlier
// short read brought in part, until at least one whole row is there.
// Returns the number of bytes in the buffer.
int32_t RowFile::refill(int32_t kept) {
  int32_t have = kept;
  while (have < rowBytes_) {
    ssize_t n = chunkBytes_ == 0
                    ? 0
                    : bytes_->readSome(buffer_ + have, static_cast<size_t>(chunkBytes_ - have));
    if (n < 0) throw Failure(readErrorMessage_, kExitEndedEarly);
    if (n == 0) throw Failure(endedMessage_, kExitEndedEarly);
    have += static_cast<int32_t>(n);
  }
  return have;
}

void RowFile::nextRow() {
  if (bytesLeft_ >= rowBytes_) {
    rowStart_ += rowBytes_;
    bytesLeft_ -= rowBytes_;
    return;
  }
  const int32_t kept = bytesLeft_ > 0 ? bytesLeft_ : 0;
  if (kept > 0) std::memmove(buffer_, rowStart_ + rowBytes_, static_cast<size_t>(kept));
  const int32_t have = refill(kept);
  rowStart_ = buffer_;
  bytesLeft_ = have - rowBytes_;
}

}  // namespace kantero
