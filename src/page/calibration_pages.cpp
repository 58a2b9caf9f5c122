#include "page/calibration_pages.h"

#include <cstring>

#include "page/paper.h"
#include "printer/commands.h"
#include "printer/raster_line.h"

namespace kantero {
namespace {

constexpr int kMarkSpacing = 100;
constexpr int kRampWidth = 1602;  // a white dot, the 1600 dots of the ramp, a white dot
constexpr int kMarkRows = 96;
constexpr int kRampRows = 480;

// A plain data row: the command's head, then the row's bytes.
struct PlainRow {
  uint8_t block[kDataCommandHeadBytes + kMaxRowBytes];
  uint8_t* dots() { return block + kDataCommandHeadBytes; }
};

// Sets a dot at every 100th column from `first` while it lies below width.
void putMarks(uint8_t* dots, int first, int width) {
  for (int x = first; x < width; x += kMarkSpacing) {
    dots[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  }
}

}  // namespace

void printGridPage(int paper, PrinterChannel& channel, Screen& screen) {
  const int width = kPaperTable[paper].width;
  const int height = kPaperTable[paper].height;
  const int bytes = (width + 7) / 8;
  PlainRow tick{}, black{};
  putMarks(tick.dots(), 0, width);
  std::memset(black.dots(), 0xFF, static_cast<size_t>(bytes));
  for (int r = 0; r < height; ++r) {
    RasterLine::sendPlain(channel, (r % kMarkSpacing == 0 ? black : tick).block, bytes);
  }
  channel.ejectPage();
  screen.showLine(MessageId::kPrintFinished);
}

void printRampPage(Halftoner& halftoner, PrinterChannel& channel, Screen& screen) {
  const int bytes = (kRampWidth + 7) / 8;
  PlainRow tick{};
  putMarks(tick.dots(), 1, kRampWidth);
  for (int r = 0; r < kMarkRows; ++r) RasterLine::sendPlain(channel, tick.block, bytes);

  alignas(64) uint8_t levels[kRampWidth + kLevelRowMargin] = {};
  levels[0] = 64;
  for (int32_t k = 1; k <= 1600; ++k) levels[k] = static_cast<uint8_t>(65 * (k - 1) / 1600);
  levels[kRampWidth - 1] = 64;
  uint8_t dots[kMaxRowBytes];
  RasterLine line;
  for (int r = 0; r < kRampRows; ++r) {
    halftoner.halftoneRow(r, levels, kRampWidth, dots);
    line.send(channel, dots, kRampWidth, 0);
    // A second line command, a blank dot row, follows every ramp row: the
    // ramp has always been printed so, 480 halftoned rows over 960 dot
    // rows, and calibrations made from it compare against that pattern.
    sendLineCommand(channel);
  }
  channel.ejectPage();
  screen.showLine(MessageId::kPrintFinished);
}

}  // namespace kantero
