// The KNP picture file: kantero's own picture format, written by the
// converters and readable directly. A 12-byte header ("ZORVIK", width,
// height, pixel kind, 16-bit little-endian), a 768-byte palette for a
// palette picture (kind 0), then one byte per pixel: a palette index, or
// for a grey picture (kind 8) the grey value itself.
#pragma once

namespace kantero {

// Prints the KNP picture at tempPath. Checks, in this order, that the
// header can be read, that it starts with "ZORVIK", that the kind is 0 or
// 8, that width and height are at least 1, and that a palette is complete;
// then lays out the page and runs the row pipeline. Ends the run with exit
// code 2 when the file cannot be opened, 4 when its header or palette is
// unusable, and as the row pipeline says when it ends early; returns after
// the page has been ejected.
void printKnpPicture();

}  // namespace kantero
