// SPDX-License-Identifier: Apache-2.0
// The photo halftone: error diffusion that prints the picture's own tone on
// paper, as the dot model (dot_model.h) says paper shows the dots.
//
// - Model-based error diffusion (T. N. Pappas and D. L. Neuhoff, "Printer
//   models and error diffusion", IEEE Trans. Image Processing 4(1), 1995):
//   each dot is compared in printed darkness. Given the dots already
//   decided (the two rows above and the dots behind in this row; the others
//   count as white), inking the dot prints its own cell's coverage plus
//   what its disc adds to the decided cells around it; leaving it white
//   prints what those cells' discs already put on it. Every bit of
//   darkness is counted once, by the later of the dots that make it. The
//   wanted darkness plus the error carried to the dot is compared with the
//   midpoint of the two outcomes, and the difference to the chosen one is
//   passed on.
// - Variable coefficients with threshold modulation (B. Zhou and X. Fang,
//   ACM Trans. Graphics 22(3), 2003, after V. Ostromoukhov, SIGGRAPH 2001):
//   three weights (ahead in the row, behind below, below) and a random
//   raise of the threshold, both taken for each level by the share of dots
//   the method inks at that level. Their table is fitted for each dot size
//   through its dot model, as Ostromoukhov fitted his for the ideal dot
//   (bench/fit_photo_weights, from the published table of Zhou and Fang).
// - Serpentine scan: even rows left to right, odd rows right to left.
// - A fixed-seed xorshift32 draw, so that a page is the same byte for byte
//   every time.
// - Solid black stays solid (PhotoLevel::solid); the value carried to a
//   dot stays within -1/2 .. 3/2 of a dot's darkness; dots at the page's
//   edges pay for the cells outside it as the .cpp says.
// - Exact tone by construction: the darkness each level asks for comes
//   from a tone table measured by the build (make_photo_tables), so that a
//   flat patch of grey g prints grey g through the model.
//
// Levels are 0..255 here, not 0..64: level g asks for the printed grey g
// (0 full ink, 255 no ink), which the tone table turns into the darkness to
// aim at. photoLevelTable (photo_tables.h) gives the picture's grey values
// these levels.
#pragma once

#include <array>
#include <cstdint>

#include "halftone/dot_model.h"
#include "halftone/halftoner.h"

namespace kantero {

// Darkness is counted in units of 1/kPhotoOne of a fully covered cell.
constexpr int kPhotoOne = 1 << 12;
// The error weights of a level are counted in units of 1/kWeightOne.
constexpr int kWeightOne = 1 << 10;

// The error weights and the threshold modulation for one share of inked
// dots: the weights ahead and behind below (of kWeightOne; the dot below
// takes the rest), and the threshold's random raise, draw (0..127) *
// noise / 256 in units of kPhotoOne.
struct PhotoWeights {
  uint16_t ahead, behindBelow, noise;
};
// By the share s of dots the method inks (of kPhotoOne): row 255 - 255 s,
// rounded, so row 0 is full ink and row 255 none.
using WeightTable = std::array<PhotoWeights, 256>;

// The row of `table` for the share `inkShare` (0..kPhotoOne).
int weightRowOfShare(int inkShare);

// What the halftoner does at one level.
struct PhotoLevel {
  int16_t wanted;        // darkness to print, 0..kPhotoOne
  uint16_t ahead;        // error share to the next dot of the row, of kWeightOne
  uint16_t behindBelow;  // to the dot below the one before, of kWeightOne
  uint16_t noise;        // the threshold's random raise is draw (0..127) * noise / 256
  uint16_t inkShare;     // the share of dots inked at this level, of kPhotoOne
  // Full ink: every dot is inked and its error is not passed on. Error
  // diffusion would otherwise leave white holes in solid black wherever it
  // meets paper, to pay for the gain its discs put on the paper beside it.
  bool solid;
};

// Everything the halftoner needs: the dot model and each level's plan.
struct PhotoPlan {
  DotCoverage coverage;
  PhotoLevel ofLevel[256];
};

// The plan of a level that aims at the printed grey `toneGrey64` (in 64ths
// of a grey step, 0..255*64, 255*64 white) and at which the method inks
// `inkShare` of the dots (0..kPhotoOne): the weights and modulation of the
// table row of that share.
PhotoLevel planLevel(const WeightTable& weights, int toneGrey64, int inkShare);

class PhotoHalftoner final : public Halftoner {
 public:
  // Starts with no error and no dots anywhere, and the generator at its
  // fixed seed.
  explicit PhotoHalftoner(const PhotoPlan& plan);

  // Levels are 0..255 (see above). width must be the same on every row.
  void halftoneRow(int row, const uint8_t* levels, int width, uint8_t* dots) override;

 private:
  // The two outcomes of a dot in darkness, for one neighbourhood of
  // decided dots.
  struct Outcomes {
    int16_t white, ink;
  };
  // The outcomes of neighbourhood `index` when the decided neighbours of
  // mask `outside` (see the .cpp) lie outside the page.
  static Outcomes outcomesOf(const DotCoverage& coverage, unsigned index, unsigned outside);
  template <int kStep>
  void scanRow(int row, const uint8_t* levels, int width);

  // Dot rows and error rows are indexed by column + kMargin; the margins
  // stay 0 (no dots outside the page, error that falls off it is lost).
  static constexpr int kMargin = 2;
  // Dot rows hold 8 more entries, so that the last eight dots of a row can
  // be read as one word.
  static constexpr int kRowEntries = kMaxHalftoneWidth + 2 * kMargin;

  // By neighbourhood: the decided dots of rows y-2 and y-1 at x-2..x+2 and
  // of this row at x-2 and x-1, counted along the scan (see the .cpp).
  Outcomes outcomes_[4096];
  DotCoverage coverage_;
  // By mask of decided neighbours outside the page: what a dot's disc alone
  // puts on those cells, in units of kPhotoOne.
  int outsideGain_[16];
  PhotoLevel levels_[256];
  uint32_t random_;
  // The dots of the last three rows (this one, y-1, y-2), one byte each.
  uint8_t dotRows_[3][kRowEntries + 8] = {};
  // The error carried to this row and to the next.
  int32_t errorRows_[2][kRowEntries] = {};
};

}  // namespace kantero
