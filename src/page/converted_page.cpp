// SPDX-License-Identifier: Apache-2.0
#include "page/converted_page.h"

#include <utility>

namespace kantero {
namespace {

// Reads the picture that openPicture opens (throwing Failure as KnpPicture
// does) into a held page, or keeps the failure that came before any row.
template <typename Open>
void holdKnpPicture(const Open& openPicture, const PictureLayoutFor& layOut, PageSetup setup,
                    PagePrinter& printer, HeldConvertedPicture& held) {
  held.failureBeforeRows.reset();
  try {
    held.picture = openPicture();
    held.layout = layOut(held.picture->width(), held.picture->height());
  } catch (const Failure& failure) {
    held.failureBeforeRows = failure;
    // Nothing more is read of it (the conversion's output ends with it).
    if (held.picture) held.picture->finish();
    return;
  }
  held.picture->useLevels(setup.levels.levelOfGrey);
  setup.placeAs(*held.layout);
  printer.startHeldPage(setup);
  held.rows = holdPictureRows(*held.picture, *held.layout, printer);
  held.picture->finish();
}

}  // namespace

void HeldConvertedPicture::refuseUnreadablePicture() const {
  if (failureBeforeRows) throw *failureBeforeRows;
}

HeldConvertedPicture holdConvertedPicture(const PictureFormat& format,
                                          const std::string& picturePath,
                                          const ConversionFolder& folder, ColourSpace colourSpace,
                                          ConverterLines lines, const PictureLayoutFor& layOut,
                                          PageSetup setup, PagePrinter& printer) {
  HeldConvertedPicture held;
  StreamedConversion conversion(format, picturePath, folder, colourSpace, lines);
  holdKnpPicture([&] { return KnpPicture::read(conversion.output(), colourSpace); }, layOut, setup,
                 printer, held);
  held.lines = conversion.finish();
  if (!conversion.cameThroughFifo()) {
    // The converter never opened its output: its picture is whatever it
    // left at the path (nothing, or a file of its own), read as a file.
    holdKnpPicture([&] { return KnpPicture::open(folder.knpPath(), colourSpace); }, layOut, setup,
                   printer, held);
  }
  return held;
}

RowsRead sendConvertedPicture(const HeldConvertedPicture& held, PagePrinter& printer) {
  held.refuseUnreadablePicture();
  return sendHeldPictureRows(held.rows, *held.layout, held.picture->height(), printer);
}

ConvertedPage printConvertedPicture(const PictureFormat& format, const std::string& picturePath,
                                    const ConversionFolder& folder, ColourSpace colourSpace,
                                    ConverterLines lines, const PictureLayoutFor& layOut,
                                    PageSetup setup, PagePrinter& printer) {
  const HeldConvertedPicture held =
      holdConvertedPicture(format, picturePath, folder, colourSpace, lines, layOut, setup, printer);
  ConvertedPage page;
  page.lines = held.lines;
  page.rows = sendConvertedPicture(held, printer);
  return page;
}

}  // namespace kantero
