// SPDX-License-Identifier: Apache-2.0
// The test pictures of bench/quality, made by the program itself so that
// every method and every other program halftones the same pixels.
#pragma once

#include <string>
#include <vector>

#include "pnm_files.h"

namespace kantero::bench {

struct TestPicture {
  std::string name;  // also its file's name, without .pgm
  GreyPicture picture;
};

// The two sample photographs, each reduced to a quarter across and down by
// the mean of every 4 x 4 pixels (sunset 1068 x 712, seeding 1328 x 747);
// a ramp of all 256 greys, 1024 x 256, black at the left; a zone plate of
// 512 x 512 whose frequency grows from 0 at its middle to the Nyquist
// frequency (half a cycle a dot) at the middle of its edges, mid grey
// outside that circle; and a page of text, black letters of the label font
// at several sizes, their edges grey as a rasterizer smooths them.
std::vector<TestPicture> testPictures(const std::string& sampleFolder);

// The flat patches: 256 x 256 pixels of grey g at column g % 8, row g / 8
// of a sheet of 2048 x 8192.
constexpr int kFlatSide = 256;
constexpr int kFlatColumns = 8;
GreyPicture flatSheet();

}  // namespace kantero::bench
