// SPDX-License-Identifier: Apache-2.0
#include "halftone/halftoner.h"

#include "halftone/error_diffusion.h"
#include "halftone/ordered_dither.h"
#include "halftone/photo_tables.h"

namespace kantero {

std::unique_ptr<Halftoner> halftonerFor(HalftoneMethod method, const DitherMatrix& userMatrix,
                                        DotSize dotSize) {
  switch (method) {
    case HalftoneMethod::kErrorDiffusion: return std::make_unique<ErrorDiffusion>();
    case HalftoneMethod::kPhoto: return photoHalftoner(dotSize);
    case HalftoneMethod::kUserMatrix: return std::make_unique<OrderedDither>(userMatrix);
    default: return std::make_unique<OrderedDither>(builtInMatrix(method));
  }
}

}  // namespace kantero
