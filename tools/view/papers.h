// SPDX-License-Identifier: Apache-2.0
// kantero's papers as the preview knows them, and the bounds it puts on a
// stream by default, which follow from them.
#pragma once

#include <cstdint>

#include "stream_reader.h"

namespace kantero::view {

struct Paper {
  int32_t width;   // dots
  int32_t height;  // dot rows
};

// kantero's seven printable areas, in dots, by paper number (-p0 to -p6).
constexpr Paper kPapers[7] = {{2400, 3100}, {2500, 2900}, {2500, 3800}, {2000, 2600},
                              {2500, 800},  {1100, 1300}, {1600, 800}};

// The largest paper in each direction: 2500 dots wide (papers 1, 2 and 4)
// and 3800 rows tall (paper 2).
constexpr int32_t kWidestPaper = 2500;
constexpr int32_t kTallestPaper = 3800;

// A page more than twice as wide or as tall as the largest paper cannot come
// out of the printer as it stands; the preview still shows it, with a
// warning.
constexpr int32_t kFarWiderThanPaper = 2 * kWidestPaper;
constexpr int32_t kFarTallerThanPaper = 2 * kTallestPaper;

// The bounds the preview reads a stream with unless -L lifts them. The
// stream itself can describe pages of 68735 x 65536 dots, and a page eject
// costs three bytes, so without bounds 26 bytes ask for a picture of 4.5
// billion dots and a few kilobytes for thousands of pictures.
//
// A page may be 8 times as wide and as tall as the largest paper: 20000 x
// 30400 dots. kantero's own pages are the paper's size or smaller, moved by
// the offsets the user gives with -o, so this takes every page kantero makes
// with offsets of up to seven papers' widths and heights, which are far off
// any paper already, while the largest page allowed is held in at most 12 MB
// (30400 rows of at most 400 bytes) and written as a picture in about 0.2 s.
//
// kantero sends one page per run and a print job holds a few, so a stream
// may hold 100 pages, and as many dots in all as 100 pages of the largest
// paper (950 million: one page at the largest size allowed, or 100 of any
// paper, padding not counted). Without that last bound 100 pages of the
// largest size, 2.5 KB of stream, would take 16 s to write.
constexpr ReadLimits kDefaultLimits{8 * kWidestPaper, 8 * kTallestPaper, 100,
                                    int64_t{100} * kWidestPaper* kTallestPaper};

}  // namespace kantero::view
