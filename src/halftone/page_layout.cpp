#include "halftone/page_layout.h"

#include "common/failure.h"
#include "common/state.h"
#include "halftone/grey_levels.h"

namespace kantero {

const PaperSize kPaperTable[7] = {
    {2400, 3100},  // A4
    {2500, 2900},  //
    {2500, 3800},  //
    {2000, 2600},  // B5
    {2500, 800},   //
    {1100, 1300},  // postcard, portrait
    {1600, 800},   // postcard, landscape
};

namespace {

// Refuses a computed size the maps cannot hold, naming the argument that
// asked for it: a height comes from -y, or from -x alone; a width can only
// grow beyond the paper from -y alone, since -x admits at most 2499.
void refuseUnlessFits(int32_t width, int32_t height) {
  const char* culprit = nullptr;
  if (height > kMaxRows) {
    culprit = state.heightArgument != nullptr ? state.heightArgument : state.widthArgument;
  } else if (width > kMaxColumns) {
    culprit = state.heightArgument;
  }
  if (width > kMaxColumns || height > kMaxRows) {
    failWithText(MessageId::kParameterError, culprit != nullptr ? culprit : "", kExitParameter);
  }
}

}  // namespace

void preparePage() {
  RunSettings& run = state.run;
  const int32_t sw = run.sourceWidth;
  const int32_t sh = run.sourceHeight;
  const int32_t paperWidth = kPaperTable[run.paper].width;
  const int32_t paperHeight = kPaperTable[run.paper].height;
  int32_t w = run.printWidth;
  int32_t h = run.printHeight;
  int16_t ox = run.offsetX;
  int16_t oy = run.offsetY;

  if (w == 0 && h == 0) {
    w = paperWidth;
    int32_t q = sh * paperWidth / sw;
    if (q <= paperHeight) {
      h = q;
      if (oy < 0) oy = static_cast<int16_t>((paperHeight - h) / 2);
    } else {
      h = paperHeight;
      w = sw * paperHeight / sh;
      if (ox < 0) ox = static_cast<int16_t>((paperWidth - w) / 2);
    }
  } else if (h == 0) {
    h = sh * w / sw;
  } else if (w == 0) {
    w = sw * h / sh;
  } else if (sw * h > sh * w) {
    h = sh * w / sw;
  } else {
    w = sw * h / sh;
  }
  refuseUnlessFits(w, h);

  if (ox < 0) ox = 0;
  if (oy < 0) oy = 0;
  run.printWidth = static_cast<int16_t>(w);
  run.printHeight = static_cast<int16_t>(h);
  run.offsetX = ox;
  run.offsetY = oy;

  for (int32_t i = 0; i < w; ++i) state.columnMap[i] = static_cast<int16_t>(sw * i / w);
  for (int32_t i = 0; i < h; ++i) state.rowMap[i] = static_cast<int16_t>(sh * i / h);

  buildLevelTable();
}

}  // namespace kantero
