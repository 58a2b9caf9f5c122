#include "app/run_sequence.h"

#include <strings.h>

#include <cstring>

#include "app/command_line.h"
#include "app/converter_runner.h"
#include "common/failure.h"
#include "common/state.h"
#include "halftone/dither.h"
#include "halftone/page_layout.h"
#include "printer/channel.h"
#include "printer/test_pages.h"
#include "source/extension.h"
#include "source/external_tables.h"
#include "source/knp_picture.h"
#include "source/raw_rgb.h"
#include "source/size_file.h"

namespace kantero {
namespace {

constexpr const char* kExtensions[] = {".Q0",  ".RGB", ".KNP", ".JPG", ".TIF",
                                       ".BMP", ".GIF", ".MAG", ".PI"};
constexpr int kClassOfExtension[] = {0, 0, 1, 2, 3, 4, 5, 6, 7};

constexpr MessageId kConverterMissing[] = {
    MessageId::kJpgConverterMissing, MessageId::kTifConverterMissing,
    MessageId::kBmpConverterMissing, MessageId::kGifConverterMissing,
    MessageId::kMagConverterMissing, MessageId::kPiConverterMissing,
};

void printThroughConverter(int16_t inputClass) {
  if (!makeTempFolder()) fail(MessageId::kTempOpen, kExitParameter);
  if (runFormatConverter(inputClass) != 0) {
    fail(kConverterMissing[inputClass - 2], kExitUnusableFile);
  }
  printKnpPicture();
  removeTempFolder();
}

}  // namespace

int classifyFileName(const char* fileName) {
  const char* extension = findExtension(fileName);
  if (extension == nullptr) return 0;
  for (size_t i = 0; i < sizeof kExtensions / sizeof kExtensions[0]; ++i) {
    if (strcasecmp(extension, kExtensions[i]) == 0) return kClassOfExtension[i];
  }
  return -1;
}

void runSequence() {
  RunSettings& run = state.run;
  if (run.ditherPattern == 2) useDitherMatrix(kSpiralMatrix);
  if (run.ditherPattern == 3) useDitherMatrix(kBayerMatrix);

  if (run.testPage == 1) {
    printGridPage();
    endRun(kExitPrinted);
  }
  if (run.testPage == 2) {
    printRampPage();
    endRun(kExitPrinted);
  }

  if (!state.fileNamed) {
    showLine(MessageId::kNoFileName);
    showUsage();
    endRun(kExitParameter);
  }
  int inputClass = classifyFileName(run.fileName);
  if (inputClass < 0) failWithText(MessageId::kUnknownFormat, run.fileName, kExitParameter);
  if (findExtension(run.fileName) == nullptr) std::strcat(run.fileName, ".Q0");
  run.inputClass = static_cast<int16_t>(inputClass);

  if (run.ditherPattern == 0) loadDitherFile();
  if (run.densityTable == 0) loadDensityFile();

  preparePrinter();

  switch (run.inputClass) {
    case 0:
      readSizeFile();
      preparePage();
      printRawRgb();
      break;
    case 1:
      std::strcpy(run.tempPath, run.fileName);
      printKnpPicture();
      break;
    default: printThroughConverter(run.inputClass); break;
  }
  endRun(kExitPrinted);
}

}  // namespace kantero
