// The seven papers kantero prints on (-p), as printable areas in dots.
#pragma once

#include <cstdint>

namespace kantero {

struct PaperSize {
  int16_t width;
  int16_t height;
};

constexpr int kPaperCount = 7;

// Indexed by -p.
constexpr PaperSize kPaperTable[kPaperCount] = {
    {2400, 3100},  // A4
    {2500, 2900},  //
    {2500, 3800},  //
    {2000, 2600},  // B5
    {2500, 800},   //
    {1100, 1300},  // postcard, portrait
    {1600, 800},   // postcard, landscape
};

}  // namespace kantero
