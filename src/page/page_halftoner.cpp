// SPDX-License-Identifier: Apache-2.0
#include "page/page_halftoner.h"

#include <algorithm>

namespace kantero {

PageHalftoner halftonerForPage(HalftoneMethod method, const DitherMatrix& userMatrix,
                               DotSize dotSize, int width, int height, int threads) {
  PageHalftoner chosen;
  if (method == HalftoneMethod::kErrorDiffusion && threads > 1 && width >= kBandedMinColumns &&
      height >= kBandedMinRows) {
    auto bands = std::make_unique<WavefrontErrorDiffusion>(
        std::min(threads - 1, kMaxBandThreads), WavefrontErrorDiffusion::Caller::kGoesOn);
    // One thread shares the first bands; the page printer adds more when
    // the rows come faster than it halftones them.
    bands->shareBandsAmong(1);
    chosen.bands = bands.get();
    chosen.halftoner = std::move(bands);
    return chosen;
  }
  chosen.halftoner = halftonerFor(method, userMatrix, dotSize);
  return chosen;
}

}  // namespace kantero
