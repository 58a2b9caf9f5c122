// SPDX-License-Identifier: Apache-2.0
// The first stage behind a reader: colour pictures become grey.
//
// A KNP picture file holds one byte per pixel, so a full-colour raster is
// turned into grey here, with the same formula the printing program applies
// to colours (common/grey_formula.h), chosen by KANTERO_COLOURSPACE. Grey
// and indexed rasters pass unchanged, palette included; an indexed picture
// stays a palette picture and the printing program converts its palette.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "convert/raster.h"

namespace kantero::convert {

// Reads KANTERO_COLOURSPACE, which the printing program sets to the -s
// value: unset, empty or "0" gives kNtsc, "1" gives kHsv. Any other value
// gives kNtsc after one warning line through warn(), so call it after
// setDiagnosticNames().
int16_t colourSpaceFromEnvironment();

// Turns one row of width RGB pixels into width grey values with the
// formula colourSpace (kNtsc or kHsv; any other value means kNtsc). The
// stage below does exactly this to every RGB row.
void makeGreyRow(int colourSpace, const uint8_t* rgb, uint8_t* grey, size_t width);

class GreyStage : public RasterSink {
 public:
  // colourSpace: kNtsc or kHsv (common/grey_formula.h); any other value
  // means kNtsc. next must outlive the stage.
  GreyStage(int16_t colourSpace, RasterSink& next);

  // Hands next the same raster, with format kGrey when this one is kRgb.
  // Keeps one grey row for an RGB picture; nothing otherwise.
  void begin(const RasterInfo& info) override;
  void row(const uint8_t* pixels) override;
  void end() override;
  // The formula given to the constructor.
  int greyFormula() const override { return colourSpace_; }

 private:
  int16_t colourSpace_;
  RasterSink& next_;
  bool convert_ = false;
  std::vector<uint8_t> greyRow_;
};

}  // namespace kantero::convert
