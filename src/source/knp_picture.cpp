#include "source/knp_picture.h"

#include <cstring>

#include "common/failure.h"
#include "common/state.h"
#include "halftone/grey_levels.h"
#include "halftone/page_layout.h"
#include "source/byte_map.h"
#include "source/input_file.h"
#include "source/row_pipeline.h"

namespace kantero {
namespace {

constexpr int kHeaderBytes = 12;
constexpr int kPaletteBytes = 768;
constexpr int16_t kPalettePicture = 0;
constexpr int16_t kGreyPicture = 8;

// The level of each possible pixel byte: through paletteGrey for a palette
// picture, the byte itself as the grey value otherwise. Built once per
// picture, so that each dot costs a single lookup.
uint8_t levelOfByte[256];

void convertKnpRow(const uint8_t* row) {
  const int width = state.run.printWidth;
  const int16_t* columns = state.columnMap;
  uint8_t* line = state.levelLine;
  for (int x = 0; x < width; ++x) line[x] = levelOfByte[row[columns[x]]];
}

// The same when the picture is exactly as wide as the print, so that
// column x samples source column x: the row maps straight through the table.
void convertKnpRowUnscaled(const uint8_t* row) {
  mapBytes(levelOfByte, row, state.levelLine, state.run.printWidth);
}

int16_t little16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

}  // namespace

void printKnpPicture() {
  RunSettings& run = state.run;
  run.inputHandle = openInputFile(run.tempPath);
  if (run.inputHandle < 0) fail(MessageId::kTempOpen, kExitParameter);

  uint8_t header[kHeaderBytes];
  if (readInputFully(run.inputHandle, header, kHeaderBytes) != kHeaderBytes) {
    fail(MessageId::kTempRead, kExitUnusableFile);
  }
  if (std::memcmp(header, "ZORVIK", 6) != 0) fail(MessageId::kTempAbnormal, kExitUnusableFile);
  run.sourceWidth = little16(header + 6);
  run.sourceHeight = little16(header + 8);
  state.pixelKind = little16(header + 10);
  if (state.pixelKind != kPalettePicture && state.pixelKind != kGreyPicture) {
    fail(MessageId::kTempAbnormal, kExitUnusableFile);
  }
  // A picture without pixels cannot be laid out.
  if (run.sourceWidth < 1 || run.sourceHeight < 1) {
    fail(MessageId::kTempAbnormal, kExitUnusableFile);
  }
  if (state.pixelKind == kPalettePicture) {
    uint8_t* palette = state.readBuffer;
    if (readInputFully(run.inputHandle, palette, kPaletteBytes) != kPaletteBytes) {
      fail(MessageId::kTempRead, kExitUnusableFile);
    }
    for (int n = 0; n < 256; ++n) {
      state.paletteGrey[n] = toGrey(palette[3 * n], palette[3 * n + 1], palette[3 * n + 2]);
    }
  }

  preparePage();

  for (int v = 0; v < 256; ++v) {
    uint8_t grey =
        state.pixelKind == kPalettePicture ? state.paletteGrey[v] : static_cast<uint8_t>(v);
    levelOfByte[v] = static_cast<uint8_t>(state.levelTable[grey]);
  }
  RowConversion convert = run.sourceWidth == run.printWidth ? convertKnpRowUnscaled : convertKnpRow;
  runRowPipeline({run.sourceWidth, convert, MessageId::kTempEnded, MessageId::kTempReadError});
}

}  // namespace kantero
