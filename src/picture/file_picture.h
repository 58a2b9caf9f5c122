// SPDX-License-Identifier: Apache-2.0
// What the pictures read from a file share: their size, and reading their
// rows forward through a RowFile.
#pragma once

#include <cstdint>
#include <memory>

#include "common/messages.h"
#include "picture/picture_rows.h"
#include "picture/row_file.h"

namespace kantero {

class FilePicture : public PictureRows {
 public:
  int width() const final { return width_; }
  int height() const final { return height_; }
  void advanceTo(int row) final;
  void finish() final { rows_.close(); }

 protected:
  // bytes: the file at the first byte of the first row, owned from now on;
  // rowBytes: bytes of one row. The messages are the RowFile's.
  FilePicture(std::unique_ptr<ByteSource> bytes, int width, int height, int32_t rowBytes,
              MessageId endedMessage, MessageId readErrorMessage);

  // The current row's bytes.
  const uint8_t* row() const { return rows_.row(); }

 private:
  int width_;
  int height_;
  int currentRow_ = -1;
  RowFile rows_;
};

}  // namespace kantero
