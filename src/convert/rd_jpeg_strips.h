// SPDX-License-Identifier: Apache-2.0
// Decoding a JPEG in strips on several threads (the plan: jpeg_strip_plan.h).
//
// Each thread has a libjpeg decoder of its own and takes the next strip not
// yet taken: it reads the plan's header with the frame's height cut to the
// rows from the strip down, then the file from the strip's first interval,
// accepts the restart markers' numbers shifted by the strip's phase, makes
// the strip's rows (and, when chroma is subsampled vertically, the first
// row group of the next strip, which it can make exactly and the next
// strip's own decoder cannot) and turns them into what the sink takes: grey
// rows with the sink's own formula when it offers one (RasterSink::
// greyFormula), else RGB rows. The calling thread hands the strips to the
// sink in order, so the sink sees the rows one decoder would give, top
// first, on the calling thread.
//
// Memory stays small and fixed: a strip's rows are held in one of a few
// slots (one per thread and one more), and a thread waits for a slot to be
// handed on before it fills it again. The slots take at most 1.5 MiB
// together, or two threads' worth when a strip alone is larger: a wide
// picture decodes on fewer threads.
//
// What one decoder of the whole file would report, the strips report too,
// in the same order: the warnings that arise in a strip's own data are
// shown (through showWarning) when its rows are handed on, and the first
// strip that fails ends the decoding with its reason, after the rows above
// it. One warning can differ: libjpeg counts stray bytes in the data (which
// cost no picture: the rows stay the same) only when it next looks for a
// marker by itself, which may happen in a later strip than the one that
// holds them; there the strips may say nothing of them, or count them
// elsewhere.
#pragma once

#include <cstdint>
#include <cstdio>

// After <cstdio>: jpeglib.h uses FILE undeclared.
#include <jpeglib.h>

#include "convert/raster.h"
#include "convert/rd_jpeg_strip_plan.h"

namespace kantero::convert {

// What the rows of the whole picture are to be.
struct JpegStripOutput {
  // Given to sink.begin(), except that format becomes kGrey when the sink
  // offers a grey formula for an RGB picture.
  RasterInfo info;
  J_COLOR_SPACE jpegColourSpace = JCS_UNKNOWN;  // as the reader's own decoder decided
  J_COLOR_SPACE outColourSpace = JCS_UNKNOWN;   // JCS_GRAYSCALE, JCS_RGB or JCS_CMYK
  // libjpeg gives stored CMYK, which becomes RGB: R = round(C * K / 255)
  // and so on.
  void (*cmykToRgb)(const JSAMPLE* cmyk, uint8_t* rgb, JDIMENSION width) = nullptr;
  // What each decoder may take (limits.h).
  int64_t memoryBudget = 0;
};

// Shows one warning of the decoding, as the reader's own decoder shows its.
using JpegWarningShower = void (*)(void* context, const char* text);

// Decodes the JPEG open at fd (read with pread only) by the plan on
// `threads` threads (at most one per strip, and as the slots allow; the
// calling thread only hands on the rows), handing the picture to sink:
// begin(), every row, end(), and returns true. Returns false, having given
// the sink nothing, when the system starts no thread at all. Throws
// ConvertError with the reason the first failing strip gives;
// std::bad_alloc when the slots cannot be had; any exception of the sink
// passes through. Every thread has ended when it returns or throws.
bool decodeJpegStrips(int fd, const JpegStripPlan& plan, const JpegStripOutput& output, int threads,
                      RasterSink& sink, JpegWarningShower showWarning, void* warningContext);

}  // namespace kantero::convert
