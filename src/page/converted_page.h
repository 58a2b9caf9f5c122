// SPDX-License-Identifier: Apache-2.0
// A picture in a converter format, printed as its converter writes it: the
// one way every front end prints such a picture.
//
// The converter writes into a FIFO (StreamedConversion); its KNP picture is
// read as it comes and halftoned into a held page (PagePrinter::
// startHeldPage), while the converter still decodes. Nothing reaches the
// printer until the converter has ended with status 0: a converter that
// fails or is killed leaves no printed byte, as when the picture was
// converted whole first. Then the rows are sent, with the front end's
// questions and progress reports, in the order addPictureRows has them.
// What goes wrong reads as it did when the conversion came first: the
// converter's failure before any failure of its picture, and a picture
// that ends early fails at the row where it ends.
//
// A front end that starts the printer's job only once the picture is known
// to be readable holds the picture first and sends it after:
//
//   HeldConvertedPicture held = holdConvertedPicture(...);  // the converter's failure
//   held.refuseUnreadablePicture();                           // its header's, its layout's
//   printer.startJob();
//   sendConvertedPicture(held, printer);                      // its rows'
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/failure.h"
#include "common/grey_formula.h"
#include "page/layout.h"
#include "page/page_printer.h"
#include "page/picture_page.h"
#include "picture/converter_runner.h"
#include "picture/formats.h"
#include "picture/knp_picture.h"

namespace kantero {

// The front end's layout of a picture of width x height pixels; it may
// throw Failure.
using PictureLayoutFor = std::function<std::unique_ptr<PageLayout>(int width, int height)>;

// A converted picture halftoned into a held page, its converter ended well.
struct HeldConvertedPicture {
  std::string lines;  // the converter's lines, when gathered
  std::unique_ptr<KnpPicture> picture;
  std::unique_ptr<PageLayout> layout;
  HeldRows rows;
  // What refused the picture before any row: its header, its layout.
  std::optional<Failure> failureBeforeRows;

  // Throws failureBeforeRows, if there is one.
  void refuseUnreadablePicture() const;
};

// Converts the picture at picturePath by its format's converter into the
// folder, lays it out by layOut, and halftones it into a held page of setup
// (placed as the layout, levels from setup.levels) on printer, as said
// above. Returns once the converter has ended; throws its failure (missing,
// cannot start, did not end with status 0), and whatever else than a
// Failure of the picture's comes up (a thread that cannot start).
HeldConvertedPicture holdConvertedPicture(const PictureFormat& format,
                                          const std::string& picturePath,
                                          const ConversionFolder& folder, ColourSpace colourSpace,
                                          ConverterLines lines, const PictureLayoutFor& layOut,
                                          PageSetup setup, PagePrinter& printer);

// Refuses an unreadable picture, then sends the held rows as addPictureRows
// prints them (sendHeldPictureRows), throwing the picture's failure at the
// row where it came. The printer's job must be started. Does not finish
// the page.
RowsRead sendConvertedPicture(const HeldConvertedPicture& held, PagePrinter& printer);

// What printing the converted picture came to.
struct ConvertedPage {
  RowsRead rows;      // as addPictureRows returns them
  std::string lines;  // the converter's lines, when gathered
};

// holdConvertedPicture, then sendConvertedPicture, for a front end whose
// job is started already.
ConvertedPage printConvertedPicture(const PictureFormat& format, const std::string& picturePath,
                                    const ConversionFolder& folder, ColourSpace colourSpace,
                                    ConverterLines lines, const PictureLayoutFor& layOut,
                                    PageSetup setup, PagePrinter& printer);

}  // namespace kantero
