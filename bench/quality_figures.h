// SPDX-License-Identifier: Apache-2.0
// The pictures of doc/photo-halftone.md, made by bench/quality --figures:
// crops of halftones drawn as paper shows them, every dot a disc, and the
// dot-size calibration page.
#pragma once

#include <string>
#include <vector>

#include "halftone/dot_model.h"
#include "pnm_files.h"

namespace kantero::bench {

// A labelled panel of a figure.
struct Panel {
  std::string label;
  GreyPicture picture;
};

// side x side dots of `dots` from (left, top), each dot `scale` x `scale`
// pixels, a pixel black where the centre of any inked disc of `diameter`
// pitches lies within half the diameter of the pixel's middle.
GreyPicture drawnDots(const DotPicture& dots, int left, int top, int side, double diameter,
                      int scale);

// The same square of the picture itself, each pixel scale x scale.
GreyPicture enlarged(const GreyPicture& picture, int left, int top, int side, int scale);

// The panels side by side on white, each with its label above it.
GreyPicture figure(const std::vector<Panel>& panels);

}  // namespace kantero::bench
