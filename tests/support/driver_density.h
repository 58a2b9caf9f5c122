// SPDX-License-Identifier: Apache-2.0
// The printing front ends' density curves (the CUPS driver's Density, the
// printer application's print-darkness) typed from their documentation, and
// kantero's density file of the same corrected greys, so that a test can
// ask the command line (-g0) for the page a front end prints.
#pragma once

#include <string>

namespace kantero::testing {

// The corrected grey at grey 0, 51, 102, 153, 204 and 255 of Density 1..10.
inline constexpr int kDriverDensityKnots[10][6] = {
    {0, 27, 71, 125, 187, 255},   {0, 38, 86, 139, 196, 255},   {0, 51, 102, 153, 204, 255},
    {0, 64, 116, 164, 210, 255},  {0, 75, 127, 173, 215, 255},  {0, 87, 138, 181, 220, 255},
    {0, 101, 150, 190, 224, 255}, {0, 115, 162, 198, 228, 255}, {0, 131, 174, 206, 232, 255},
    {0, 148, 187, 214, 236, 255},
};

// kantero's density file (-g0: 256 corrected greys) for the driver's
// Density `density`: each grey interpolated between the knots, truncating,
// as the curves are documented.
inline std::string driverDensityFile(int density) {
  const int* k = kDriverDensityKnots[density - 1];
  std::string text;
  for (int grey = 0; grey < 256; ++grey) {
    const int s = grey == 255 ? 4 : grey / 51;
    const int j = grey - 51 * s;
    text += std::to_string(((51 - j) * k[s] + j * k[s + 1]) / 51) + "\r\n";
  }
  return text;
}

}  // namespace kantero::testing
