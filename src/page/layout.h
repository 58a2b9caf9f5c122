// SPDX-License-Identifier: Apache-2.0
// Page layout: how large the picture prints and where, and which source
// pixel each printed dot samples.
//
// With neither a width nor a height asked, the picture fills the paper's
// printable area across, or, when that makes it too tall, down (centred
// across); a negative offset then asks for centring on the other axis.
// With one of them, the other follows the picture's proportions; with both,
// the picture fits inside the box and keeps its proportions. Sampling is
// nearest neighbour by truncation: output column i samples source column
// sourceWidth * i / printWidth, and rows alike. Products are exact 32-bit
// values and every division truncates.
#pragma once

#include <cstdint>

#include "printer/printer_model.h"

namespace kantero {

// What the user asked for the page.
struct LayoutRequest {
  int paper = 0;        // -p: an index into the model's papers
  int printWidth = 0;   // -x, 1..2499; 0: fit the paper
  int printHeight = 0;  // -y, 1..3999; 0: fit the paper
  int offsetX = -1;     // -o X; negative: centre when fitting, else 0
  int offsetY = 0;      // -o Y; the same
  // The arguments that asked for the width and the height, as the user
  // typed them, for the error that refuses a size; nullptr when not given.
  const char* widthArgument = nullptr;
  const char* heightArgument = nullptr;
};

// What the layout decided.
struct PageLayout {
  // Printed dots across, 0..the model's widest row, and printed rows,
  // 0..its longest page. A picture far taller than wide, asked small, can
  // come out 0 dots wide (its rows print empty), and one far wider than
  // tall 0 rows high.
  int width = 0;
  int height = 0;
  int offsetX = 0;                      // dots from the printable area's left edge, 0 or more
  int offsetY = 0;                      // rows from its top, 0 or more
  int16_t columnMap[kMaxModelColumns];  // output column -> source column
  int16_t rowMap[kMaxModelRows];        // output row -> source row
};

// Lays out a picture of sourceWidth x sourceHeight pixels (each 1..32767)
// on the model's paper request.paper (which must be one of its papers). A
// size the model cannot print (wider than its widest row or taller than
// its longest page, which only -x or -y can lead to) throws Failure with
// the parameter error naming the argument that asked for it: for a height,
// -y when given, else -x; for a width, -y (kExitParameter).
PageLayout layOutPage(const LayoutRequest& request, int sourceWidth, int sourceHeight,
                      const PrinterModel& model);

// The layout of a picture printed one dot per pixel, width x height (each
// 0..the model's largest page), offsetX dots in and offsetY rows down.
void layOutDotForPixel(int width, int height, int offsetX, int offsetY, PageLayout& layout);

}  // namespace kantero
