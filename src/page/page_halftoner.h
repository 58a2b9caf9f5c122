// SPDX-License-Identifier: Apache-2.0
// The halftoner the page code uses for a page.
//
// Error diffusion carries each dot's error into the next row, so a row
// needs the one above it, but the rows of a band can still be halftoned a
// few dots apart on several threads (WavefrontErrorDiffusion). Threads of
// its own then halftone a band while the caller makes the next one's
// levels, which pays once a page is wide and long enough to amortise the
// hand-over of a band: about 1000 dots and 512 rows. Every other page, and
// every other method, uses the method's own halftoner (halftonerFor), on
// the caller's thread. The dots are the same either way.
#pragma once

#include <memory>

#include "halftone/dither_matrix.h"
#include "halftone/halftone_method.h"
#include "halftone/halftoner.h"
#include "halftone/wavefront_error_diffusion.h"
#include "printer/printer_model.h"

namespace kantero {

static_assert(kMaxModelRows <= WavefrontErrorDiffusion::kMaxRows,
              "a model's pages fit the banded halftoner");

// The smallest page halftoned in bands.
constexpr int kBandedMinColumns = 1000;
constexpr int kBandedMinRows = 512;
// The most threads that halftone a band: more gain little on a page of
// 2500 dots, whose rows can be only so many pieces apart.
constexpr int kMaxBandThreads = 4;

struct PageHalftoner {
  std::unique_ptr<Halftoner> halftoner;
  // The same object when it halftones the page in bands, in the
  // background (WavefrontErrorDiffusion::Caller::kGoesOn); else nullptr.
  WavefrontErrorDiffusion* bands = nullptr;
};

// The halftoner for a page of width x height dots by `method`. threads: the
// most threads the page may use, the caller's included; with 1 (or a page
// too small, or another method) the page is halftoned row by row on the
// caller's thread. Otherwise threads - 1 threads, at most kMaxBandThreads,
// halftone its bands. dotSize: the printer's dot, for kPhoto (halftonerFor).
// Throws std::system_error when a thread cannot be started.
PageHalftoner halftonerForPage(HalftoneMethod method, const DitherMatrix& userMatrix,
                               DotSize dotSize, int width, int height, int threads);

}  // namespace kantero
