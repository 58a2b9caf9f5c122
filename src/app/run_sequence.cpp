// SPDX-License-Identifier: Apache-2.0
#include "app/run_sequence.h"

#include <memory>
#include <string>
#include <vector>

#include "common/failure.h"
#include "common/file_names.h"
#include "halftone/density.h"
#include "halftone/dither_matrix.h"
#include "halftone/halftoner.h"
#include "page/calibration_pages.h"
#include "page/converted_page.h"
#include "page/layout.h"
#include "page/page_printer.h"
#include "page/picture_page.h"
#include "picture/converter_runner.h"
#include "picture/formats.h"
#include "picture/knp_picture.h"
#include "picture/raw_rgb.h"
#include "picture/size_file.h"
#include "printer/channel.h"

namespace kantero {
namespace {

// Prints the picture as the page's one page, and ends the job. The page is
// read and halftoned whole before a row is sent (on several threads where
// it gains), then sent row by row with its progress.
void printPicture(PictureRows& picture, const PageLayout& layout, PageSetup setup,
                  PagePrinter& printer) {
  picture.useLevels(setup.levels.levelOfGrey);
  setup.placeAs(layout);
  printer.startHeldPage(setup);
  const HeldRows held = holdPictureRows(picture, layout, printer);
  picture.finish();
  sendHeldPictureRows(held, layout, picture.height(), printer);
  printer.finishPage();
  printer.finishJob();
}

void printKnp(const std::string& knpPath, const Request& request, const PageSetup& setup,
              PagePrinter& printer) {
  std::unique_ptr<KnpPicture> picture = KnpPicture::open(knpPath, request.colourSpace);
  const auto layout = std::make_unique<PageLayout>(
      layOutPage(request.layout, picture->width(), picture->height(), printer.model()));
  printPicture(*picture, *layout, setup, printer);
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

void printCalibrationPage(const Request& request, const RunTools& tools) {
  tools.printer.nameJob("kantero test page");
  PrinterChannel channel(tools.printer, tools.events, tools.pauseMilliseconds);
  PagePrinter printer(tools.model, channel, tools.events);
  const Paper& paper = tools.model.papers[static_cast<size_t>(request.layout.paper)];
  if (request.testPage == TestPage::kGrid) {
    printer.startJob();
    printGridPage(paper, printer);
    return;
  }
  if (request.testPage == TestPage::kDotSize) {
    printer.startJob();
    PageSetup setup;
    setup.width = paper.widthDots;
    setup.height = paper.heightDots;
    printDotSizeCalibrationPage(setup, printer);
    printer.finishJob();
    return;
  }
  std::vector<std::string> inputs;
  const DitherMatrix userMatrix = userMatrixFor(
      request.halftoneMethod, request.fileName.empty() ? "KANTERO.DTH" : request.fileName, inputs);
  printer.startJob(inputs);
  std::unique_ptr<Halftoner> halftoner = halftonerFor(request.halftoneMethod, userMatrix);
  printRampPage(*halftoner, printer);
}

}  // namespace

ExitCode runSequence(const Request& request, const RunTools& tools) {
  if (request.testPage != TestPage::kNone) {
    printCalibrationPage(request, tools);
    return kExitPrinted;
  }

  if (!request.fileNamed) {
    tools.screen.showLine(MessageId::kNoFileName);
    tools.screen.show(MessageId::kUsage);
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

  PageSetup setup;
  setup.method = request.halftoneMethod;
  setup.userMatrix = userMatrixFor(request.halftoneMethod, fileName, inputs);
  if (request.densityCurve == 0) {
    inputs.push_back(companionName(fileName, ".gma"));
    setup.levels = readDensityFile(inputs.back());
  } else {
    setup.levels = levelTableForCurve(request.densityCurve, request.halftoneMethod);
  }

  tools.printer.nameJob(request.fileName);
  PrinterChannel channel(tools.printer, tools.events, tools.pauseMilliseconds);
  // Its buffers and the layout's maps are large: they live on the heap.
  auto printer = std::make_unique<PagePrinter>(tools.model, channel, tools.events);
  printer->startJob(inputs);

  switch (format->kind) {
    case InputKind::kRawRgb: {
      const PictureSize size = readSizeFile(companionName(fileName, ".fal"));
      const auto layout = std::make_unique<PageLayout>(
          layOutPage(request.layout, size.width, size.height, tools.model));
      std::unique_ptr<RawRgbPicture> picture =
          RawRgbPicture::open(fileName, size.width, size.height, request.colourSpace);
      printPicture(*picture, *layout, setup, *printer);
      break;
    }
    case InputKind::kKnp: printKnp(fileName, request, setup, *printer); break;
    case InputKind::kConverted: {
      ConversionFolder folder;
      // What the converter writes comes after what the screen has shown.
      tools.screen.flush();
      // The page is halftoned as the converter writes the picture, and sent
      // once it has ended well.
      printConvertedPicture(
          *format, fileName, folder, request.colourSpace, ConverterLines::kToStandardError,
          [&](int width, int height) {
            return std::make_unique<PageLayout>(
                layOutPage(request.layout, width, height, tools.model));
          },
          setup, *printer);
      printer->finishPage();
      printer->finishJob();
      break;
    }
  }
  return kExitPrinted;
}

}  // namespace kantero
