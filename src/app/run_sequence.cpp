#include "app/run_sequence.h"

#include <cstring>

#include "app/command_line.h"
#include "app/converter_runner.h"
#include "app/formats.h"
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

void printThroughConverter(const PictureFormat& format) {
  if (!makeTempFolder()) fail(MessageId::kTempOpen, kExitParameter);
  if (runFormatConverter(format.converterProgram) != 0) {
    fail(format.converterMissing, kExitUnusableFile);
  }
  printKnpPicture();
  removeTempFolder();
}

}  // namespace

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
  const PictureFormat* format = formatOfFileName(run.fileName);
  if (format == nullptr) failWithText(MessageId::kUnknownFormat, run.fileName, kExitParameter);
  if (findExtension(run.fileName) == nullptr) std::strcat(run.fileName, ".Q0");

  if (run.ditherPattern == 0) loadDitherFile();
  if (run.densityTable == 0) loadDensityFile();

  preparePrinter();

  switch (format->kind) {
    case InputKind::kRawRgb:
      readSizeFile();
      preparePage();
      printRawRgb();
      break;
    case InputKind::kKnp:
      std::strcpy(run.tempPath, run.fileName);
      printKnpPicture();
      break;
    case InputKind::kConverted: printThroughConverter(*format); break;
  }
  endRun(kExitPrinted);
}

}  // namespace kantero
