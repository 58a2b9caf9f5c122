// SPDX-License-Identifier: Apache-2.0
#include "picture/file_picture.h"

#include <utility>

namespace kantero {

FilePicture::FilePicture(std::unique_ptr<ByteSource> bytes, int width, int height, int32_t rowBytes,
                         MessageId endedMessage, MessageId readErrorMessage)
    : width_(width),
      height_(height),
      rows_(std::move(bytes), rowBytes, endedMessage, readErrorMessage) {}

void FilePicture::advanceTo(int row) {
  while (currentRow_ < row) {
    rows_.nextRow();
    ++currentRow_;
  }
}

}  // namespace kantero
