// SPDX-License-Identifier: Apache-2.0
#include "picture/size_file.h"

#include "common/dos_text.h"
#include "common/failure.h"

namespace kantero {
namespace {

constexpr int kLineBuffer = 128;

// A size of 0 or less (or beyond 16 bits) describes no picture that can be
// laid out; it is refused like a line without two numbers.
bool isPictureSize(int32_t v) { return v >= 1 && v <= 32767; }

}  // namespace

PictureSize readSizeFile(const std::string& path) {
  DosText file;
  if (!file.open(path.c_str())) throw Failure(MessageId::kSizeFileOpen, kExitUnusableFile);
  char line[kLineBuffer];
  if (!file.readLine(line, kLineBuffer) || !file.readLine(line, kLineBuffer)) {
    throw Failure(MessageId::kSizeFileRead, kExitUnusableFile);
  }
  const char* cursor = line;
  int32_t width = 0, height = 0;
  if (!scanNumber(&cursor, &width) || !scanNumber(&cursor, &height) || !isPictureSize(width) ||
      !isPictureSize(height)) {
    throw Failure(MessageId::kSizeFileBad, kExitUnusableFile);
  }
  return {width, height};
}

}  // namespace kantero
