// SPDX-License-Identifier: Apache-2.0
// A picture document of a CUPS job, printed as kantero prints a picture
// file: turned into a KNP picture by its converter (so EXIF orientation and
// transparency laid on white come out as kantero prints them), laid out on
// the printable area of the job's paper by kantero's own layout (filling
// the paper's width, or its height, centred across, at the top), and sent
// through the page printer with the job's halftoning choice and density.
// Only the job's options decide what kantero's command line would: the
// paper (media, PageSize), scaling and copies; the Dither, Density and
// print quality as rastertokantero reads them (filter_options.h).
#pragma once

#include <string>
#include <vector>

#include "filter/filter_options.h"
#include "filter/queue_ppd.h"
#include "page/layout.h"
#include "page/page_printer.h"
#include "picture/formats.h"
#include "printer/printer_model.h"

namespace kantero {

// What a picture job asks of its page besides the halftone.
struct PictureRequest {
  // The printable area the picture is laid out on: the model's paper of
  // the job's page size, or the imageable area of any other size the PPD
  // has (a custom size) in dots at the queue's resolution.
  Paper paper{};
  // The picture's size in percent of the size that fills the paper
  // (scaling=N, 1..100); below 100 it is centred across, at the top.
  int scaling = 100;
  int copies = 1;  // 1..9999
};

// ppd: the queue's, with its defaults marked; the job's options are marked
// over them here. optionText: the job's options (argv[5]); copiesText: its
// copies (argv[4]). What cannot be used is said in warnings and the
// default kept. model: the printer's, whose default paper serves a queue
// without a PPD.
PictureRequest readPictureRequest(QueuePpd& ppd, const char* optionText, const char* copiesText,
                                  const PrinterModel& model, std::vector<std::string>& warnings);

// Where a picture of sourceWidth x sourceHeight pixels goes on the page:
// as kantero lays it out on request.paper (layout.h), then, for a scaling
// below 100, that size scaled and centred across. The same as kantero's
// -x WIDTH -o X,0 for the width and offset it gives.
PageLayout layOutPicture(const PictureRequest& request, int sourceWidth, int sourceHeight,
                         const PrinterModel& model);

// The picture format of the document: by its MIME type (CUPS names it in
// $CONTENT_TYPE) when it has one, else by the file name's extension;
// nullptr for a document kantero does not print.
const PictureFormat* formatOfDocument(const char* contentType, const char* fileName);

// Converts the picture at picturePath (of `format`), lays it out and prints
// it as the job's one page, halftoned while the converter writes it and
// sent once it has ended well; the printer must not have started the job.
// The converter's own lines that are not its reason for failing go to
// warnings. Returns how the page ended. Throws Failure when the picture
// cannot be converted or read (its reason names the converter's words) or
// the printer does not take the stream.
PageEnd printPictureJob(const PictureFormat& format, const std::string& picturePath,
                        const PictureRequest& request, const FilterOptions& options,
                        PagePrinter& printer, std::vector<std::string>& warnings);

// The dot-size calibration page (DotSizeCalibration=True) as the job's one
// page, in place of the picture: across the width of request.paper and no
// taller, its blank rows left out as a picture page's are, one copy. Starts
// and finishes the job. Returns how the page ended; throws Failure when the
// printer does not take the stream.
PageEnd printCalibrationJob(const PictureRequest& request, PagePrinter& printer);

}  // namespace kantero
