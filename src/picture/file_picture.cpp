#include "picture/file_picture.h"

namespace kantero {

FilePicture::FilePicture(int fd, int width, int height, int32_t rowBytes, MessageId endedMessage,
                         MessageId readErrorMessage)
    : width_(width), height_(height), rows_(fd, rowBytes, endedMessage, readErrorMessage) {}

void FilePicture::advanceTo(int row) {
  while (currentRow_ < row) {
    rows_.nextRow();
    ++currentRow_;
  }
}

}  // namespace kantero
