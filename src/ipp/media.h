// SPDX-License-Identifier: Apache-2.0
// The papers of a printer model as the media of an IPP printer at one
// resolution, and the part of a page the printer prints.
//
// Every paper of the model is offered. A standard sheet keeps its PWG name
// (iso_a4_210x297mm); any other paper gets a self-describing PWG name of
// its own, om_NAME_WIDTHxHEIGHTmm (om: other metric), after the paper's
// name. The dot-sized papers have no sheet of their own: theirs is their
// printable area at this resolution, rounded up to the hundredth of a
// millimetre so that the sheet a client renders holds every dot. A paper
// that is a standard sheet fed turned (the postcard fed long edge first) is
// such a size as well, its width and length swapped, since one name cannot
// stand for two feeds. (custom_ names would do as well for IPP, but PAPPL's
// web interface offers no custom_ size as loaded media.)
//
// A client renders the whole sheet; the printer prints the paper's
// printable area, centred on it. All media are offered with one pair of
// margins (PAPPL takes one pair for all), the widest any paper needs, so
// that what a client keeps inside the margins always lies inside the
// printable area.
#pragma once

#include <span>

#include "printer/printer_model.h"

namespace kantero {

// The most papers a model may have.
constexpr int kMaxMedia = 16;

struct Medium {
  const Paper* paper = nullptr;
  int paperIndex = 0;  // its index among the model's papers (-p)
  char name[64] = {};  // the PWG media name
  int width = 0;       // the sheet across, in hundredths of a millimetre
  int length = 0;      // the sheet down, the same
};

class MediaTable {
 public:
  // The papers of model at dpi, one of its resolutions.
  MediaTable(const PrinterModel& model, int dpi);

  std::span<const Medium> media() const { return {media_, static_cast<size_t>(count_)}; }
  int dpi() const { return dpi_; }
  // The margins of every medium, in hundredths of a millimetre: left and
  // right, bottom and top.
  int sideMargin() const { return sideMargin_; }
  int endMargin() const { return endMargin_; }

  // The medium of that PWG name; nullptr when none has it.
  const Medium* find(const char* name) const;
  // The medium whose sheet, at this resolution, is a page of width x
  // height dots, within 2 % (at least 2 dots) each way; the closest when
  // several are. nullptr when none is.
  const Medium* matchingPage(unsigned width, unsigned height) const;

 private:
  Medium media_[kMaxMedia];
  int count_ = 0;
  int dpi_;
  int sideMargin_ = 0;
  int endMargin_ = 0;
};

// The dots of a sheet side of `hundredths` of a millimetre at dpi, as a
// raster header of that sheet counts them (truncated).
int sheetDots(int hundredths, int dpi);

// The part of a page that the printer prints: left and top are the dots
// left out before it, width and height its size.
struct PrintWindow {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// The printable area of paper, centred on a page of pageWidth x
// pageHeight dots (the sheet a client rendered), cut to the page and to
// the model's largest page. A page no larger than the area is printed
// whole from its top left corner.
PrintWindow printWindow(unsigned pageWidth, unsigned pageHeight, const Paper& paper,
                        const PrinterModel& model);

}  // namespace kantero
