// SPDX-License-Identifier: Apache-2.0
// The WebP reader with a decoder budget of the caller's choosing.
//
// readWebp (raster.h) decodes a frame whose buffer is larger than the
// decoder budget of its file (decoderBudget, limits.h) in bands; the tests
// give a small budget here to have small frames decoded so.
#pragma once

#include <cstdint>

#include "convert/raster.h"

namespace kantero::convert {

// As readWebp, with budget in place of the file's decoder budget.
void readWebpWithBudget(const char* path, RasterSink& sink, int64_t budget);

}  // namespace kantero::convert
