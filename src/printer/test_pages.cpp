#include "printer/test_pages.h"

#include <cstring>

#include "common/messages.h"
#include "common/state.h"
#include "halftone/page_layout.h"
#include "printer/channel.h"
#include "printer/raster_line.h"
#include "source/external_tables.h"

namespace kantero {
namespace {

constexpr int kMarkSpacing = 100;
constexpr int kRampWidth = 1602;
constexpr int kMarkRows = 96;
constexpr int kRampRows = 480;

// Builds a plain data command for `bytes` data bytes, all set to fill, at
// block; returns its length.
int16_t buildPlainRow(uint8_t* block, int bytes, uint8_t fill) {
  std::memset(block, fill, static_cast<size_t>(bytes) + 5);
  block[0] = 0x1B;
  block[1] = 0x5F;
  block[2] = 0x57;
  block[3] = static_cast<uint8_t>(bytes & 0xFF);
  block[4] = static_cast<uint8_t>(bytes >> 8);
  return static_cast<int16_t>(bytes + 5);
}

// Sets a dot at every 100th column from `first` while it lies below width.
void putMarks(uint8_t* data, int first, int width) {
  for (int x = first; x < width; x += kMarkSpacing)
    data[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
}

}  // namespace

void printGridPage() {
  RunSettings& run = state.run;
  run.printWidth = kPaperTable[run.paper].width;
  run.printHeight = kPaperTable[run.paper].height;
  preparePrinter();

  int bytes = (run.printWidth + 7) / 8;
  // The tick row and the black row share readBuffer, one behind the other.
  uint8_t* tickRow = state.readBuffer;
  uint8_t* blackRow = state.readBuffer + bytes + 5;
  int16_t length = buildPlainRow(tickRow, bytes, 0x00);
  putMarks(tickRow + 5, 0, run.printWidth);
  buildPlainRow(blackRow, bytes, 0xFF);

  for (int r = 0; r < run.printHeight; ++r) {
    sendBlock(length, r % kMarkSpacing == 0 ? blackRow : tickRow);
    sendLineCommand();
  }
  ejectPage();
  showLine(MessageId::kPrintFinished);
}

void printRampPage() {
  RunSettings& run = state.run;
  run.printWidth = kRampWidth;
  run.offsetX = 0;
  if (run.ditherPattern == 0) {
    if (run.fileName[0] == '\0') std::strcpy(run.fileName, "KANTERO.DTH");
    loadDitherFile();
  }
  preparePrinter();

  int bytes = (kRampWidth + 7) / 8;
  uint8_t* tickRow = state.readBuffer;
  int16_t length = buildPlainRow(tickRow, bytes, 0x00);
  putMarks(tickRow + 5, 1, kRampWidth);
  for (int r = 0; r < kMarkRows; ++r) {
    sendBlock(length, tickRow);
    sendLineCommand();
  }

  uint8_t* levels = state.levelLine;
  levels[0] = 64;
  for (int32_t k = 1; k <= 1600; ++k) levels[k] = static_cast<uint8_t>(65 * (k - 1) / 1600);
  levels[kRampWidth - 1] = 64;
  for (int16_t r = 0; r < kRampRows; ++r) {
    printRasterLine(r);
    sendLineCommand();
  }
  ejectPage();
  showLine(MessageId::kPrintFinished);
}

}  // namespace kantero
