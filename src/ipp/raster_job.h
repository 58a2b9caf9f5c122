// SPDX-License-Identifier: Apache-2.0
// PAPPL's raster callbacks for kantero's printers: PWG and Apple raster
// pages of 8-bit grey, as PAPPL streams them in, through the one per-page
// printer of page/ (PagePrinter), as rastertokantero prints a page.
//
// PAPPL hands over the whole sheet. Each page is cut to the printable area
// of its paper, centred (media.h: printWindow); the paper is the one whose
// sheet the page is, else the job's medium. The part printed is then the
// page rastertokantero gets from a CUPS queue of that paper, and it prints
// with the same setup: one dot per pixel, blank rows at the top joined to
// the vertical offset and blank rows at the bottom left out, the job's
// halftone and density, each page sent `copies` times.
//
// Refused with a reason in the job-state-message (the job is aborted, and
// nothing of the page reaches the printer): a page that is no 8-bit grey
// (a colour page, a 16-bit page), a page at another resolution than the
// printer's, and a 1-bit page (black_1) sent although the printer does not
// take it: PAPPL 1.3.1 hands such a page over as packed 1-bit rows under
// an 8-bit header, recognised by the rows' white tail (below).
//
// A cancel stops the page at the next row; the page is dropped, so the
// printer holds only whole pages, each ejected (device_destination.h).
#pragma once

#include <pappl/pappl.h>

namespace kantero {

bool startRasterJob(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device);
bool startRasterPage(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device,
                     unsigned page);
bool writeRasterLine(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device,
                     unsigned y, const unsigned char* line);
bool endRasterPage(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device,
                   unsigned page);
bool endRasterJob(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device);

// Tells a packed 1-bit page from a grey one by its rows, as PAPPL 1.3.1
// hands it over: the row's first (width + 7) / 8 bytes are the client's
// packed dots, every byte behind them is the white (255) PAPPL filled the
// row with. A page is taken for a packed one when every row has that white
// tail and some row has something else in front of it.
class PackedPageWatch {
 public:
  // width: the dots of the page's rows (its header's width).
  void startPage(unsigned width);
  void watchRow(const unsigned char* row);
  bool looksPacked() const { return tailAlwaysWhite_ && frontInked_; }

 private:
  unsigned width_ = 0;
  unsigned packedBytes_ = 0;
  bool tailAlwaysWhite_ = false;
  bool frontInked_ = false;
};

}  // namespace kantero
