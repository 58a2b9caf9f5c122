#include "source/size_file.h"

#include "common/failure.h"
#include "common/state.h"
#include "source/companion_name.h"
#include "source/dos_text.h"

namespace kantero {
namespace {
constexpr int kLineBuffer = 128;

bool isPictureSize(int32_t v) { return v >= 1 && v <= 32767; }
}  // namespace

void readSizeFile() {
  DosText file;
  if (!file.open(companionName(".fal"))) fail(MessageId::kSizeFileOpen, kExitUnusableFile);
  char line[kLineBuffer];
  if (!file.readLine(line, kLineBuffer) || !file.readLine(line, kLineBuffer)) {
    fail(MessageId::kSizeFileRead, kExitUnusableFile);
  }
  const char* cursor = line;
  int32_t width = 0, height = 0;
  // A size of 0 or less (or beyond 16 bits) describes no picture that can
  // be laid out; it is refused like a line without two numbers.
  if (!scanNumber(&cursor, &width) || !scanNumber(&cursor, &height) || !isPictureSize(width) ||
      !isPictureSize(height)) {
    fail(MessageId::kSizeFileBad, kExitUnusableFile);
  }
  state.run.sourceWidth = static_cast<int16_t>(width);
  state.run.sourceHeight = static_cast<int16_t>(height);
  file.close();
}

}  // namespace kantero
