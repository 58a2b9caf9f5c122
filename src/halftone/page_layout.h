// Page layout: output size, final offsets and the sampling maps.
//
// preparePage reads the source size, -x, -y, -p and -o from state.run and
// decides how large the picture prints and where: with neither -x nor -y it
// fits the picture to the paper (full width, or full height centred across);
// with one of them the other follows the picture's proportions; with both
// the picture fits inside the box and keeps its proportions. Sampling is
// nearest neighbour by truncation. It overwrites printWidth, printHeight,
// offsetX and offsetY with the values used, fills columnMap and rowMap,
// then builds the LevelTable.
#pragma once

#include <cstdint>

namespace kantero {

struct PaperSize {
  int16_t width;
  int16_t height;
};

// The seven printable areas in dots, indexed by -p.
extern const PaperSize kPaperTable[7];

// Needs sourceWidth >= 1 and sourceHeight >= 1 (the picture sources refuse
// anything else). A size the arrays cannot hold (wider than 2500 or taller
// than 3800 dots, which only -x or -y can ask for) ends the run with the
// parameter error naming the option that led to it.
void preparePage();

}  // namespace kantero
