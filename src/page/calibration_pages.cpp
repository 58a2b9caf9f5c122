// SPDX-License-Identifier: Apache-2.0
#include "page/calibration_pages.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "halftone/dot_size_calibration.h"

namespace kantero {
namespace {

constexpr int kMarkSpacing = 100;
constexpr int kRampWidth = 1602;  // a white dot, the 1600 dots of the ramp, a white dot
constexpr int kMarkRows = 96;
constexpr int kRampRows = 480;

// Sets a dot at every 100th column from `first` while it lies below width.
void putMarks(uint8_t* dots, int first, int width) {
  for (int x = first; x < width; x += kMarkSpacing) {
    dots[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  }
}

// The page's eject, the end of the job, and then the report.
void endPage(PagePrinter& printer) {
  printer.model().encoder.eject(printer.channel());
  printer.finishJob();
  printer.events().pageFinished();
}

}  // namespace

void printGridPage(const Paper& paper, PagePrinter& printer) {
  const PageEncoder& encoder = printer.model().encoder;
  PrinterChannel& channel = printer.channel();
  const int width = paper.widthDots;
  const int height = paper.heightDots;
  uint8_t tick[kMaxModelRowBytes] = {}, black[kMaxModelRowBytes] = {};
  putMarks(tick, 0, width);
  std::memset(black, 0xFF, static_cast<size_t>((width + 7) / 8));
  RowBuffer buffer;
  for (int r = 0; r < height; ++r) {
    encoder.plainRow(channel, r % kMarkSpacing == 0 ? black : tick, width, buffer);
  }
  endPage(printer);
}

void printRampPage(Halftoner& halftoner, PagePrinter& printer) {
  const PageEncoder& encoder = printer.model().encoder;
  PrinterChannel& channel = printer.channel();
  uint8_t tick[kMaxModelRowBytes] = {};
  putMarks(tick, 1, kRampWidth);
  RowBuffer buffer;
  for (int r = 0; r < kMarkRows; ++r) encoder.plainRow(channel, tick, kRampWidth, buffer);

  alignas(64) uint8_t levels[kRampWidth + kLevelRowMargin] = {};
  levels[0] = 64;
  for (int32_t k = 1; k <= 1600; ++k) levels[k] = static_cast<uint8_t>(65 * (k - 1) / 1600);
  levels[kRampWidth - 1] = 64;
  uint8_t dots[kMaxModelRowBytes];
  for (int r = 0; r < kRampRows; ++r) {
    halftoner.halftoneRow(r, levels, kRampWidth, dots);
    encoder.row(channel, dots, kRampWidth, 0, buffer);
    // A second line command, a blank dot row, follows every ramp row: the
    // ramp has always been printed so, 480 halftoned rows over 960 dot
    // rows, and calibrations made from it compare against that pattern.
    encoder.emptyRow(channel);
  }
  endPage(printer);
}

PageEnd printDotSizeCalibrationPage(PageSetup setup, PagePrinter& printer) {
  // Its height grows with its width: where it is too tall, the widest page
  // that fits is found by halving.
  int width = setup.width;
  if (DotSizeCalibration::heightOf(width) > setup.height) {
    int fits = 0, tooWide = width;  // heightOf(0) is that of the narrowest page
    while (tooWide - fits > 1) {
      const int middle = fits + (tooWide - fits) / 2;
      (DotSizeCalibration::heightOf(middle) > setup.height ? tooWide : fits) = middle;
    }
    width = fits;
  }
  auto page = std::make_unique<DotSizeCalibration>(width);
  // A page narrower than the narrowest calibration page cuts it at its
  // right edge.
  setup.width = std::min(setup.width, page->width());
  setup.height = std::min(setup.height, page->height());
  printer.startPage(setup);
  bool stopped = false;
  uint8_t dots[(kMaxHalftoneWidth + 7) / 8];
  const int lastByte = (setup.width - 1) / 8;
  const auto keptInLastByte = static_cast<uint8_t>(0xFF00 >> (setup.width - 8 * lastByte));
  for (int row = 0; row < setup.height; ++row) {
    if (printer.events().stopRequested()) {
      stopped = true;
      break;
    }
    page->dotRow(row, dots);
    if (setup.width > 0) dots[lastByte] &= keptInLastByte;
    printer.addDotRow(dots);
  }
  return printer.finishPage(stopped);
}

}  // namespace kantero
