// The user's own tables, read from text files named after the picture:
// the dither matrix (.dth, 64 thresholds 0..63, row-major) and the density
// table (.gma, 256 corrected grey values 0..255).
#pragma once

namespace kantero {

// Reads companionName(".dth") into the active dither matrix. Ends the run
// with exit code 4 when the file cannot be opened, or when its first 64
// numbers are not all there, all numbers, all 0..63.
void loadDitherFile();

// Reads companionName(".gma") into the LevelTable as raw values, which
// buildLevelTable scales later. Ends the run with exit code 4 when the
// file cannot be opened, or its first 256 numbers are not all 0..255.
void loadDensityFile();

}  // namespace kantero
