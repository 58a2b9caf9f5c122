#include "source/row_pipeline.h"

#include <cstring>

#include "common/failure.h"
#include "common/state.h"
#include "printer/channel.h"
#include "printer/raster_line.h"
#include "source/input_file.h"

namespace kantero {
namespace {

// Reads the next chunk into readBuffer, behind the `kept` bytes of a row
// that an earlier short read brought in part, until at least one whole row
// is there. Returns the number of bytes in the buffer.
int32_t refill(const PictureSource& source, int32_t chunkSize, int32_t kept) {
  int32_t have = kept;
  while (have < source.rowBytes) {
    ssize_t n = chunkSize == 0 ? 0
                               : readInput(state.run.inputHandle, state.readBuffer + have,
                                           static_cast<size_t>(chunkSize - have));
    if (n < 0) fail(source.readErrorMessage, kExitEndedEarly);
    if (n == 0) fail(source.endedMessage, kExitEndedEarly);
    have += static_cast<int32_t>(n);
  }
  return have;
}

}  // namespace

void runRowPipeline(const PictureSource& source) {
  RunSettings& run = state.run;
  if (run.offsetY > 0) sendVerticalOffset(run.offsetY);

  const int32_t rowBytes = source.rowBytes;
  const int32_t chunkSize =
      rowBytes <= kReadBufferBytes ? kReadBufferBytes / rowBytes * rowBytes : 0;
  const uint8_t* rowStart = state.readBuffer;
  int32_t bytesLeft = 0;  // bytes of the last read behind the current row
  run.sourceRow = -1;

  for (int16_t i = 0; i < run.printHeight; ++i) {
    if (state.rowMap[i] > run.sourceRow) {
      // Rows passed over are read but not converted: each conversion
      // overwrites the whole line, so only the last one would show.
      while (state.rowMap[i] > run.sourceRow) {
        ++run.sourceRow;
        if (bytesLeft < rowBytes) {
          int32_t kept = bytesLeft > 0 ? bytesLeft : 0;
          if (kept > 0)
            std::memmove(state.readBuffer, rowStart + rowBytes, static_cast<size_t>(kept));
          int32_t have = refill(source, chunkSize, kept);
          rowStart = state.readBuffer;
          bytesLeft = have - rowBytes;
        } else {
          rowStart += rowBytes;
          bytesLeft -= rowBytes;
        }
      }
      source.convertRow(rowStart);
    }
    showProgress(run.sourceRow + 1, run.sourceHeight);
    printRasterLine(i);
  }

  drainPrinter();
  showLine(MessageId::kPrintFinished);
  closeInputFile(run.inputHandle);
  run.inputHandle = -1;
  ejectPage();
}

}  // namespace kantero
