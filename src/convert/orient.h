// SPDX-License-Identifier: Apache-2.0
// Turns a picture upright: applies the EXIF/TIFF orientation its reader
// reported.
//
// Readers hand on their rows as stored, top row of the file first, and say
// how the stored raster must be turned to be seen as meant. This stage does
// the turning, so that the KNP picture file holds the picture as displayed:
//
//   1 as stored              5 transpose (rows become columns)
//   2 mirror left-right      6 rotate 90 degrees clockwise
//   3 rotate 180 degrees     7 transverse (transpose and rotate 180)
//   4 mirror top-bottom      8 rotate 90 degrees counter-clockwise
//
// Orientations 5 to 8 swap width and height.
//
// Orientation 1 passes every row straight on, during the reader's own row()
// call, and holds nothing. Any other orientation needs the whole picture
// before its first displayed row can be given: the stage keeps width x
// height pixels in the format that reaches it (one byte per pixel in a
// converter, where grey conversion comes first) in a ScratchSpace, in
// memory when small, else on disk (scratch_space.h), and gives all
// displayed rows in end(); from disk a band of rows at a time, so that its
// memory stays a few tens of megabytes whatever the picture's size. A value outside 1..8 is taken
// as 1 after one warning line through warn().
#pragma once

#include <cstdint>
#include <memory>

#include "convert/raster.h"
#include "convert/scratch_space.h"

namespace kantero::convert {

class OrientStage : public RasterSink {
 public:
  // next must outlive the stage; it always sees orientation 1. heldBytes:
  // the largest picture held in memory (ScratchSpace; the tests set less).
  explicit OrientStage(RasterSink& next, int64_t heldBytes = kMaxHeldPictureBytes);

  // Makes room for the picture for orientations 2..8 (std::bad_alloc when
  // memory is short, ConvertError when no scratch file can be made).
  void begin(const RasterInfo& info) override;
  // Refuses rows beyond the height with ConvertError.
  void row(const uint8_t* pixels) override;
  // Refuses a picture that got fewer rows than its height; gives the
  // displayed rows, frees the picture, then ends next.
  void end() override;

 private:
  void giveFlipped();
  RasterInfo beginTransposed();
  void giveTransposed();
  void giveTransposedFromDisk();

  RasterSink& next_;
  int64_t heldBytes_;
  RasterInfo info_;
  int orientation_ = 1;
  int32_t rowsSeen_ = 0;
  size_t pixelBytes_ = 1;
  size_t rowBytes_ = 0;
  std::unique_ptr<ScratchSpace> picture_;
};

}  // namespace kantero::convert
