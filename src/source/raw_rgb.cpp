#include "source/raw_rgb.h"

#include "common/failure.h"
#include "common/state.h"
#include "halftone/grey_levels.h"
#include "source/input_file.h"
#include "source/row_pipeline.h"

namespace kantero {
namespace {

// One grey value per sampled pixel, by the chosen formula, then its level.
template <uint8_t (*grey)(uint8_t, uint8_t, uint8_t)>
void convertRgbRow(const uint8_t* row) {
  const int width = state.run.printWidth;
  const int16_t* columns = state.columnMap;
  const int16_t* levels = state.levelTable;
  uint8_t* line = state.levelLine;
  for (int x = 0; x < width; ++x) {
    const uint8_t* p = row + 3 * columns[x];
    line[x] = static_cast<uint8_t>(levels[grey(p[0], p[1], p[2])]);
  }
}

}  // namespace

void printRawRgb() {
  RunSettings& run = state.run;
  run.inputHandle = openInputFile(run.fileName);
  if (run.inputHandle < 0) fail(MessageId::kRawOpen, kExitParameter);
  PictureSource source{
      3 * static_cast<int32_t>(run.sourceWidth),
      run.colourSpace == kHsv ? convertRgbRow<greyHsv> : convertRgbRow<greyNtsc>,
      MessageId::kRawEnded,
      MessageId::kRawReadError,
  };
  runRowPipeline(source);
}

}  // namespace kantero
