// SPDX-License-Identifier: Apache-2.0
#include "filter/raster_page.h"

#include <algorithm>
#include <cstring>

#include "common/failure.h"
#include "picture/byte_map.h"

namespace kantero {

namespace {

// The number a header's enumeration field holds. A damaged stream can put
// any 32-bit value there, which the enumeration itself may not hold.
template <typename Field>
unsigned numberIn(const Field& field) {
  static_assert(sizeof(Field) == sizeof(unsigned));
  unsigned number;
  std::memcpy(&number, &field, sizeof number);
  return number;
}

}  // namespace

std::string refusalOfHeader(const cups_page_header2_t& h) {
  const unsigned space = numberIn(h.cupsColorSpace);
  const unsigned order = numberIn(h.cupsColorOrder);
  const bool grey = space == CUPS_CSPACE_W || space == CUPS_CSPACE_SW || space == CUPS_CSPACE_K;
  if (!grey || h.cupsBitsPerColor != 8 || h.cupsBitsPerPixel != 8 || order != CUPS_ORDER_CHUNKED) {
    return "it is not 8-bit grey (colour space " + std::to_string(space) + ", " +
           std::to_string(h.cupsBitsPerColor) + " bits per colour, " +
           std::to_string(h.cupsBitsPerPixel) + " bits per pixel, colour order " +
           std::to_string(order) + "); the queue's PPD must ask for ColorModel Gray with 8 bits";
  }
  if (h.cupsWidth == 0 || h.cupsHeight == 0) {
    return "it is empty (" + std::to_string(h.cupsWidth) + " x " + std::to_string(h.cupsHeight) +
           " dots)";
  }
  if (h.cupsWidth > kMaxRasterWidth || h.cupsHeight > kMaxRasterHeight) {
    return "its header claims " + std::to_string(h.cupsWidth) + " x " +
           std::to_string(h.cupsHeight) + " dots, more than any page; the stream is damaged";
  }
  if (h.NumCopies > kMaxCopies) {
    return "its header asks for " + std::to_string(h.NumCopies) + " copies, more than the " +
           std::to_string(kMaxCopies) + " CUPS allows; the stream is damaged";
  }
  if (h.cupsBytesPerLine != h.cupsWidth) {
    return "its header is inconsistent (" + std::to_string(h.cupsWidth) + " dots but " +
           std::to_string(h.cupsBytesPerLine) + " bytes per row)";
  }
  return "";
}

RasterPage::RasterPage(RasterInput& input, const cups_page_header2_t& header, int page,
                       int maxColumns, int maxRows)
    : input_(input),
      page_(page),
      rasterHeight_(header.cupsHeight),
      width_(static_cast<int>(std::min<unsigned>(header.cupsWidth, maxColumns))),
      height_(static_cast<int>(std::min<unsigned>(header.cupsHeight, maxRows))),
      inkAt255_(numberIn(header.cupsColorSpace) == CUPS_CSPACE_K),
      row_(header.cupsBytesPerLine) {}

void RasterPage::useLevels(const uint8_t (&levelOfGrey)[256]) {
  levelsOfGreyBytes(levelOfGrey, inkAt255_, levelOfByte_);
}

void RasterPage::readRow() {
  if (!input_.readPixels(row_.data(), static_cast<unsigned>(row_.size()))) {
    if (input_.cancelled()) {
      throw Failure(MessageId::kRasterReadError, kExitEndedEarly, "the job was cancelled");
    }
    const std::string where = "page " + std::to_string(page_) + " ends after row " +
                              std::to_string(rowsRead_) + " of " + std::to_string(rasterHeight_);
    if (input_.failed()) {
      throw Failure(MessageId::kRasterReadError, kExitEndedEarly,
                    where + ": reading it failed: " + input_.reason());
    }
    throw Failure(MessageId::kRasterEnded, kExitEndedEarly,
                  where + ": the raster stream is cut off or damaged there");
  }
  ++rowsRead_;
}

void RasterPage::advanceTo(int row) {
  while (rowsRead_ < static_cast<unsigned>(row) + 1) readRow();
}

void RasterPage::sampleRow(const int16_t* columns, int count, uint8_t* levels) {
  // A layout as wide as the page samples column x at column x, and the
  // filter lays its pages out so, one dot per raster pixel: then a single
  // table lookup over the row does it.
  if (count == width_) {
    mapBytes(levelOfByte_, row_.data(), levels, count);
    return;
  }
  for (int i = 0; i < count; ++i) levels[i] = levelOfByte_[row_[columns[i]]];
}

void RasterPage::skipRest() {
  while (rowsRead_ < rasterHeight_) readRow();
}

}  // namespace kantero
