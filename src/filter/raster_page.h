// SPDX-License-Identifier: Apache-2.0
// One page of a CUPS raster stream as the picture the page loop prints.
//
// A page of 8-bit grey is already a picture of one byte per printer dot.
// The page loop sees at most the printer model's largest page: what lies to
// the right of it or below it is read and left out.
#pragma once

#include <cups/raster.h>

#include <cstdint>
#include <string>
#include <vector>

#include "filter/raster_input.h"
#include "picture/picture_rows.h"

namespace kantero {

// The largest page the filter reads at all. It holds a page of 2.5 metres
// at 1200 dpi; a header that claims more is taken for a damaged stream
// rather than read for minutes.
constexpr unsigned kMaxRasterWidth = 32767;
constexpr unsigned kMaxRasterHeight = 120000;
// The most copies of a page: CUPS's own limit for a job (MaxCopies).
constexpr unsigned kMaxCopies = 9999;

// Why the filter cannot print a page of this header: an empty string when
// it can. It takes 8-bit grey (W or sGray, 255 white, or K, 255 ink) in
// one chunky plane, at most kMaxRasterWidth x kMaxRasterHeight dots, at
// most kMaxCopies copies.
std::string refusalOfHeader(const cups_page_header2_t& header);

class RasterPage final : public PictureRows {
 public:
  // The page whose header was just read from input, which must be one that
  // refusalOfHeader accepts, for a printer of maxColumns x maxRows dots.
  // page: its number in the job, for the errors.
  RasterPage(RasterInput& input, const cups_page_header2_t& header, int page, int maxColumns,
             int maxRows);

  // The part of the page the printer takes, in dots.
  int width() const override { return width_; }
  int height() const override { return height_; }
  void useLevels(const uint8_t (&levelOfGrey)[256]) override;
  // Throws Failure when the stream ends or breaks before the row
  // (kRasterEnded, kRasterReadError, kExitEndedEarly), or when the job was
  // cancelled while a read waited (kRasterReadError).
  void advanceTo(int row) override;
  void sampleRow(const int16_t* columns, int count, uint8_t* levels) override;
  void finish() override {}

  // Reads the rest of the page's rows, so that the stream stands at the
  // next page's header. Throws Failure like advanceTo.
  void skipRest();

 private:
  void readRow();

  RasterInput& input_;
  int page_;
  unsigned rasterHeight_;
  int width_;
  int height_;
  bool inkAt255_;  // K: 255 is full ink
  unsigned rowsRead_ = 0;
  uint8_t levelOfByte_[256] = {};
  std::vector<uint8_t> row_;  // one whole raster row, allocated once per page
};

}  // namespace kantero
