// SPDX-License-Identifier: Apache-2.0
// Whether a document is fitted into the printable area before CUPS lays it
// out, and how: the decision of the driver's pre-filter kanterofit.
//
// CUPS prints a PDF page at its own size (pdftopdf's print-scaling=auto,
// which scales only a page larger than the sheet), so whatever lies in the
// printer's margins is cut without a word: a header 12.7 mm from the top of
// an A4 page, where A4's printable area leaves 17.3 mm. A PPD cannot change
// that default (pdftopdf reads no PPD option for it), but a pre-filter runs
// before pdftopdf on every PDF the queue gets. kanterofit runs pdftopdf
// first itself, with print-scaling=auto-fit onto a custom sheet exactly as
// large as the printable area of the job's paper: a page larger than that
// area is fitted into it, a page that fits keeps its size. pdftopdf's own
// run afterwards then finds pages that fit the paper and centres them.
//
// The document passes unchanged, and CUPS's own defaults apply, when the
// job (or the queue's defaults, which CUPS adds to it) says how to scale or
// lay the pages out (print-scaling, fit-to-page, fitplot, scaling,
// natural-scaling, number-up other than 1, orientation-requested,
// landscape: -o print-scaling=none prints 1:1), when CUPS made the PDF
// itself within the printable area (text, pictures, banner pages), or when
// the queue's PPD offers no custom size to fit onto.
#pragma once

#include <string>

#include "filter/queue_ppd.h"

namespace kantero {

struct FitDecision {
  bool fit = false;
  // Why the document passes unchanged, for the job's log; empty when it
  // is fitted.
  std::string reason;
  // When fitted: the printable area in points, and the options for
  // pdftopdf's first run.
  double width = 0;
  double height = 0;
  std::string pdftopdfOptions;
};

// ppd: the queue's, with its defaults marked (the job's options are marked
// over them here). optionText: the job's options (argv[5]). contentType:
// the type of the job's document as CUPS received it ($CONTENT_TYPE), may
// be null.
FitDecision decideFit(QueuePpd& ppd, const char* optionText, const char* contentType);

}  // namespace kantero
