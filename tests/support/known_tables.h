// SPDX-License-Identifier: Apache-2.0
// kantero's built-in tables, typed by hand from the printer's documented
// tables and kept apart from src/: the papers, the twenty density curves and
// the three dither matrices. A test compares each table the program holds
// with its copy here, so that a number mistyped in either shows up as a
// failing test in the room that holds the table. Nothing here is made from
// the program's code.
#pragma once

#include <array>

namespace kantero::testing {

// The printable area of each paper (-p0 to -p6), in dots.
struct KnownPaper {
  int width;
  int height;
};
inline constexpr KnownPaper kKnownPapers[7] = {
    {2400, 3100},  // A4
    {2500, 2900},  //
    {2500, 3800},  //
    {2000, 2600},  // B5
    {2500, 800},   //
    {1100, 1300},  // postcard, portrait
    {1600, 800},   // postcard, landscape
};

// A density curve: the corrected grey at the greys 0, 51, 102, 153, 204 and
// 255.
using Knots = std::array<int, 6>;

// Set A serves -d0, -d1 and -d2, set B -d3 and -d4; curve n (-gn) at index
// n - 1.
inline constexpr Knots kKnownCurves[2][10] = {
    {
        {0, 51, 102, 153, 204, 255},
        {0, 56, 112, 163, 209, 255},
        {3, 60, 115, 165, 210, 255},
        {3, 65, 125, 175, 215, 255},
        {10, 70, 130, 180, 220, 255},
        {20, 75, 130, 180, 220, 255},
        {30, 80, 130, 180, 220, 255},
        {40, 90, 135, 180, 220, 255},
        {50, 95, 140, 185, 220, 255},
        {80, 115, 150, 185, 220, 255},
    },
    {
        {0, 51, 102, 153, 204, 255},
        {25, 71, 117, 163, 209, 255},
        {50, 91, 132, 173, 214, 255},
        {70, 105, 145, 185, 220, 255},
        {80, 125, 165, 195, 225, 255},
        {90, 130, 170, 200, 230, 255},
        {100, 140, 180, 210, 235, 255},
        {110, 150, 185, 215, 235, 255},
        {120, 160, 190, 215, 235, 255},
        {140, 170, 195, 215, 235, 255},
    },
};

// The 8 x 8 threshold matrices, row-major: matrix row r, column c is entry
// 8r + c.
using Matrix = std::array<int, 64>;

// Knuth's dot-diffusion class matrix.
inline constexpr Matrix kKnuth = {
    34, 48, 40, 32, 29, 15, 23, 31,  //
    42, 58, 56, 53, 21, 5,  7,  10,  //
    50, 62, 61, 45, 13, 1,  2,  18,  //
    38, 46, 54, 37, 25, 17, 9,  26,  //
    28, 14, 22, 30, 35, 49, 41, 33,  //
    20, 4,  6,  11, 43, 59, 57, 52,  //
    12, 0,  3,  19, 51, 63, 60, 44,  //
    24, 16, 8,  27, 39, 47, 55, 36,
};

// Four 4 x 4 clockwise spirals: each quarter is 4 S + q with S the spiral
// 6 7 8 9 / 5 0 1 10 / 4 3 2 11 / 15 14 13 12 and q 0 top left, 2 top
// right, 3 bottom left, 1 bottom right.
inline constexpr Matrix kSpiral = {
    24, 28, 32, 36, 26, 30, 34, 38,  //
    20, 0,  4,  40, 22, 2,  6,  42,  //
    16, 12, 8,  44, 18, 14, 10, 46,  //
    60, 56, 52, 48, 62, 58, 54, 50,  //
    27, 31, 35, 39, 25, 29, 33, 37,  //
    23, 3,  7,  43, 21, 1,  5,  41,  //
    19, 15, 11, 47, 17, 13, 9,  45,  //
    63, 59, 55, 51, 61, 57, 53, 49,
};

// The recursive Bayer index matrix.
inline constexpr Matrix kBayer = {
    0,  32, 8,  40, 2,  34, 10, 42,  //
    48, 16, 56, 24, 50, 18, 58, 26,  //
    12, 44, 4,  36, 14, 46, 6,  38,  //
    60, 28, 52, 20, 62, 30, 54, 22,  //
    3,  35, 11, 43, 1,  33, 9,  41,  //
    51, 19, 59, 27, 49, 17, 57, 25,  //
    15, 47, 7,  39, 13, 45, 5,  37,  //
    63, 31, 55, 23, 61, 29, 53, 21,
};

// The built-in matrix of -d1, -d2 or -d3 (Knuth's for any other method).
inline const Matrix& builtInMatrix(int method) {
  return method == 2 ? kSpiral : method == 3 ? kBayer : kKnuth;
}

// The level (0 full ink .. 64 no ink) of every grey under a curve, by the
// documented rule written out plainly: grey 51 s + j (j = 0..50) lies
// between the knots Ks and Ks+1, its corrected grey is
// ((51 - j) Ks + j Ks+1) div 51 and its level that times 65 div 256; grey
// 255 is level 64.
inline std::array<int, 256> levelsOfKnots(const Knots& k) {
  std::array<int, 256> levels{};
  for (int grey = 0; grey < 255; ++grey) {
    const int s = grey / 51, j = grey % 51;
    const int corrected = ((51 - j) * k[s] + j * k[s + 1]) / 51;
    levels[grey] = corrected * 65 / 256;
  }
  levels[255] = 64;
  return levels;
}

}  // namespace kantero::testing
