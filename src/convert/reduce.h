// SPDX-License-Identifier: Apache-2.0
// Makes a picture small enough for a KNP picture file.
//
// A KNP picture holds at most 24576 pixels per row and 32767 rows
// (knp_writer.h). A larger picture is reduced by the smallest whole factor f
// that makes both fit: each block of f x f pixels becomes one grey pixel, the
// rounded mean of its grey values. Blocks at the right and bottom edges that
// the picture does not fill are averaged over the pixels they have, so no
// pixel is dropped; the result is ceil(width / f) x ceil(height / f). An
// indexed pixel counts with the grey of its palette colour, an RGB pixel with
// its grey, both under the given formula, so a reduced picture is always a
// grey picture. The stage says so in one line through warn().
//
// A picture that fits passes unchanged, row by row. Reduction streams too:
// the stage keeps one row of block sums and one output row, never the
// picture.
#pragma once

#include <cstdint>
#include <vector>

#include "convert/raster.h"

namespace kantero::convert {

// The reduction factor for a picture of that size: 1 when it fits a KNP
// picture file, else the smallest f with ceil(width / f) <= 24576 and
// ceil(height / f) <= 32767. Width and height must be at least 1.
int32_t reductionFactor(int64_t width, int64_t height);

class ReduceStage : public RasterSink {
 public:
  // colourSpace: the grey formula for indexed and RGB pixels of a picture
  // that must be reduced (common/grey_formula.h). next must outlive the
  // stage.
  ReduceStage(int16_t colourSpace, RasterSink& next);

  void begin(const RasterInfo& info) override;
  // Refuses rows beyond the height with ConvertError.
  void row(const uint8_t* pixels) override;
  // Refuses a picture that got fewer rows than its height.
  void end() override;

 private:
  void giveRow();

  int16_t colourSpace_;
  RasterSink& next_;
  bool reducing_ = false;
  PixelFormat format_ = PixelFormat::kGrey;
  int32_t factor_ = 1;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t rowsSeen_ = 0;
  int32_t rowsInBlock_ = 0;
  uint8_t paletteGrey_[256] = {};
  std::vector<uint64_t> sums_;
  std::vector<uint8_t> out_;
};

}  // namespace kantero::convert
