#include "app/run_sequence.h"

#include <memory>
#include <string>
#include <vector>

#include "app/converter_runner.h"
#include "app/formats.h"
#include "common/failure.h"
#include "common/file_names.h"
#include "halftone/density.h"
#include "halftone/dither_matrix.h"
#include "halftone/halftoner.h"
#include "page/calibration_pages.h"
#include "page/layout.h"
#include "page/print_page.h"
#include "picture/knp_picture.h"
#include "picture/raw_rgb.h"
#include "picture/size_file.h"
#include "printer/channel.h"

namespace kantero {
namespace {

// What every picture page needs beside its picture and layout.
struct PageTools {
  const Request& request;
  const DitherMatrix& userMatrix;
  const LevelTable& levels;
  PrinterChannel& channel;
  Screen& screen;
};

void printPicture(PictureRows& picture, const PageLayout& layout, const PageTools& tools) {
  picture.useLevels(tools.levels.levelOfGrey);
  std::unique_ptr<Halftoner> halftoner =
      halftonerFor(tools.request.halftoneMethod, tools.userMatrix);
  PagePrinter page;
  page.printPicture(picture, layout, *halftoner, tools.channel, tools.screen);
}

void printKnp(const std::string& knpPath, const PageTools& tools) {
  std::unique_ptr<KnpPicture> picture = KnpPicture::open(knpPath, tools.request.colourSpace);
  const PageLayout layout = layOutPage(tools.request.layout, picture->width(), picture->height());
  printPicture(*picture, layout, tools);
}

// The matrix the halftoner of `method` is made with: for -d0 the user's,
// read from the dither file named after `named`, which joins the files the
// run reads; Knuth's otherwise, which only kUserMatrix would use.
DitherMatrix userMatrixFor(HalftoneMethod method, const std::string& named,
                           std::vector<std::string>& inputs) {
  if (method != HalftoneMethod::kUserMatrix) return kKnuthMatrix;
  inputs.push_back(companionName(named, ".dth"));
  return readDitherFile(inputs.back());
}

void printCalibrationPage(const Request& request, Destination& printer, Screen& screen,
                          int pauseMilliseconds) {
  printer.nameJob("kantero test page");
  if (request.testPage == TestPage::kGrid) {
    PrinterChannel channel(printer, screen, pauseMilliseconds);
    channel.prepare();
    printGridPage(request.layout.paper, channel, screen);
    return;
  }
  std::vector<std::string> inputs;
  const DitherMatrix userMatrix = userMatrixFor(
      request.halftoneMethod, request.fileName.empty() ? "KANTERO.DTH" : request.fileName, inputs);
  PrinterChannel channel(printer, screen, pauseMilliseconds);
  channel.prepare(inputs);
  std::unique_ptr<Halftoner> halftoner = halftonerFor(request.halftoneMethod, userMatrix);
  printRampPage(*halftoner, channel, screen);
}

}  // namespace

ExitCode runSequence(const Request& request, Destination& printer, Screen& screen,
                     int pauseMilliseconds) {
  if (request.testPage != TestPage::kNone) {
    printCalibrationPage(request, printer, screen, pauseMilliseconds);
    return kExitPrinted;
  }

  if (!request.fileNamed) {
    screen.showLine(MessageId::kNoFileName);
    screen.show(MessageId::kUsage);
    return kExitParameter;
  }
  const PictureFormat* format = formatOfFileName(request.fileName.c_str());
  if (format == nullptr) {
    throw Failure::withText(MessageId::kUnknownFormat, request.fileName, kExitParameter);
  }
  std::string fileName = request.fileName;
  if (findExtension(fileName.c_str()) == nullptr) fileName += ".Q0";

  // The files the run reads, which the printer must not be.
  std::vector<std::string> inputs = {fileName};
  if (format->kind == InputKind::kRawRgb) inputs.push_back(companionName(fileName, ".fal"));

  const DitherMatrix userMatrix = userMatrixFor(request.halftoneMethod, fileName, inputs);
  LevelTable levels;
  if (request.densityCurve == 0) {
    inputs.push_back(companionName(fileName, ".gma"));
    levels = readDensityFile(inputs.back());
  } else {
    levels = levelTableForCurve(request.densityCurve, request.halftoneMethod);
  }

  printer.nameJob(request.fileName);
  PrinterChannel channel(printer, screen, pauseMilliseconds);
  channel.prepare(inputs);
  const PageTools tools{request, userMatrix, levels, channel, screen};

  switch (format->kind) {
    case InputKind::kRawRgb: {
      const PictureSize size = readSizeFile(companionName(fileName, ".fal"));
      const PageLayout layout = layOutPage(request.layout, size.width, size.height);
      std::unique_ptr<RawRgbPicture> picture =
          RawRgbPicture::open(fileName, size.width, size.height, request.colourSpace);
      printPicture(*picture, layout, tools);
      break;
    }
    case InputKind::kKnp: printKnp(fileName, tools); break;
    case InputKind::kConverted: {
      TempFolder folder;
      if (!runConverter(format->converterProgram, fileName, folder.knpPath(), request.colourSpace,
                        screen)) {
        throw Failure(format->converterMissing, kExitUnusableFile);
      }
      printKnp(folder.knpPath(), tools);
      break;
    }
  }
  return kExitPrinted;
}

}  // namespace kantero
