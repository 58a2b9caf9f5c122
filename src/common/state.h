// The one static state area of kantero.
//
// Every working table and buffer of a run lives in `state`, a single record
// that clearState() sets to all zero bytes before anything else happens, and
// then gives its three non-zero defaults. Nothing is allocated per picture or
// per row: the sizes below are the program's limits.
//
// The constant tables (papers, matrices, curves) live beside the code that
// uses them. The active dither matrix is kept outside the state area, since it
// starts out holding the Knuth thresholds and is never cleared.
#pragma once

#include <array>
#include <cstdint>

namespace kantero {

// Longest path the platform takes, plus its terminator; file names and the
// temporary path must fit. A few bytes more leave room for the ".Q0" that
// an extension-less name gets and for the longer ".fal" of a derived name.
constexpr int kPathLimit = 4095;
constexpr int kNameCapacity = kPathLimit + 1 + 8;

constexpr int kMaxColumns = 2500;  // ColumnMap, LevelLine, ErrorRows
constexpr int kMaxRows = 3800;     // RowMap
constexpr int kDotRowBytes = 400;  // DotRow: room for 3200 dots
constexpr int kErrorRowEntries = kMaxColumns + 2;
constexpr int kReadBufferBytes = 24576;
constexpr int kCommandBufferBytes = 400;

// What the command line sets, and the working values of the current job.
struct RunSettings {
  int16_t sourceWidth;    // source picture width in pixels
  int16_t sourceHeight;   // source picture height in pixels
  int16_t printWidth;     // -x; 0 = fit the paper; final output width
  int16_t printHeight;    // -y; 0 = fit the paper; final output height
  int16_t sourceRow;      // source row reached by the row pipeline
  int16_t paper;          // -p, 0..6
  int16_t ditherPattern;  // -d: 0 file, 1 Knuth, 2 Spiral, 3 Bayer, 4 diffusion
  int16_t optionR;        // -r, stored only
  int16_t densityTable;   // -g: 0 file, 1..10 built-in curves
  int16_t colourSpace;    // -s: 0 NTSC, 1 HSV
  int16_t testPage;       // -t: 0 none, 1 grid, 2 grey ramp
  int16_t offsetX;        // -o first number; negative asks for centring
  int16_t offsetY;        // -o second number
  int inputHandle;        // descriptor of the open picture file
  char fileName[kNameCapacity];
  char tempPath[kNameCapacity];
};

struct State {
  RunSettings run;

  // Whether the command line named a file at all (an empty name counts).
  bool fileNamed;
  // The -x and -y arguments as the user typed them, so that a size the
  // arrays cannot hold is refused naming the option that asked for it.
  const char* widthArgument;
  const char* heightArgument;

  int16_t columnMap[kMaxColumns];  // output column -> source column
  int16_t rowMap[kMaxRows];        // output row -> source row
  int16_t levelTable[256];         // grey value -> level 0..64
  uint8_t paletteGrey[256];        // KNP palette index -> grey value
  int16_t pixelKind;               // KNP picture: 0 palette, 8 grey

  // One level per output column. The margin behind the last column lets the
  // halftoning read whole machine words past printWidth without leaving the
  // array; those bytes are never printed.
  alignas(64) uint8_t levelLine[kMaxColumns + 64];
  alignas(64) uint8_t dotRow[kDotRowBytes];
  alignas(64) int16_t errorRows[2][kErrorRowEntries];
  alignas(64) uint8_t readBuffer[kReadBufferBytes];
  alignas(64) uint8_t commandBuffer[kCommandBufferBytes];

  // The private folder that holds the temporary picture, empty when none
  // was made. Read by the break handler, so it is a plain array.
  char tempFolder[kNameCapacity];
};

extern State state;

// An 8 x 8 threshold matrix, row-major: the threshold of matrix row r and
// column c is entry 8r + c.
using DitherMatrix = std::array<int16_t, 64>;

// The active dither matrix; starts with the Knuth values.
extern DitherMatrix ditherMatrix;

// Sets the whole state area to zero, then ditherPattern = 1, densityTable = 3
// and offsetX = -1. The active dither matrix is left as it is.
void clearState();

}  // namespace kantero
