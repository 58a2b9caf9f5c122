// The raw RGB picture (.Q0 or .RGB): rows of 3-byte pixels (red, green,
// blue) from the top row down, no header, no padding; its size comes from
// the size file.
#pragma once

namespace kantero {

// Prints the picture named by fileName. Needs readSizeFile and preparePage
// to have run and the printer to be ready. Ends the run with exit code 2
// when the file cannot be opened, and as the row pipeline says when it ends
// early; returns after the page has been ejected.
void printRawRgb();

}  // namespace kantero
