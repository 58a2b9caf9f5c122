// SPDX-License-Identifier: Apache-2.0
// A picture file read strictly forward, row by row, in chunks of whole rows.
//
// The file is read into a buffer of the RowFile's own, as many whole rows as
// fit at a time. A short read (a pipe, a FIFO) keeps its partial row and reads
// on, so a row never mixes bytes of two reads' worth of different rows.
#pragma once

#include <cstdint>
#include <memory>

#include "common/messages.h"
#include "picture/byte_source.h"

namespace kantero {

class RowFile {
 public:
  // The buffer: a row of a KNP picture as wide as the format allows (24576
  // pixels) fits it.
  static constexpr int32_t kBufferBytes = 24576;

  // bytes: the file, at the first byte of the first row; the RowFile owns
  // it. rowBytes: bytes of one row, at least 1. endedMessage is the failure
  // when the file ends before a needed row is complete (also for a row
  // longer than the buffer), readErrorMessage when a read fails.
  RowFile(std::unique_ptr<ByteSource> bytes, int32_t rowBytes, MessageId endedMessage,
          MessageId readErrorMessage);
  ~RowFile();
  RowFile(const RowFile&) = delete;
  RowFile& operator=(const RowFile&) = delete;

  // Moves to the next row; throws Failure (kExitEndedEarly).
  void nextRow();
  // The current row's bytes, valid until the next nextRow.
  const uint8_t* row() const { return rowStart_; }
  // Closes the file; nextRow may not be called after it.
  void close();

 private:
  int32_t refill(int32_t kept);

  std::unique_ptr<ByteSource> bytes_;
  int32_t rowBytes_;
  int32_t chunkBytes_;  // whole rows that fit the buffer; 0 when not even one does
  MessageId endedMessage_;
  MessageId readErrorMessage_;
  const uint8_t* rowStart_;
  int32_t bytesLeft_ = 0;  // bytes of the last read behind the current row
  alignas(64) uint8_t buffer_[kBufferBytes];
};

}  // namespace kantero
