// The size file (.fal) of a raw RGB picture: a text file whose second line
// gives the width and the height in pixels.
#pragma once

namespace kantero {

// Reads the size file that companionName(".fal") names into sourceWidth
// and sourceHeight. Line 1 is ignored; line 2 must begin with two integers
// ("%d %d"; anything behind them is ignored). Each line read takes at most
// 127 bytes, so a longer line 1 spills into the second read. Ends the run
// with exit code 4 when the file cannot be opened, has no second line, or
// its second line does not give two sizes of 1 to 32767.
void readSizeFile();

}  // namespace kantero
