// SPDX-License-Identifier: Apache-2.0
#include "convert/orient.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace kantero::convert {
namespace {

// Displayed rows built per pass over a picture held in memory when rows
// become columns: each source row is then visited once per band, and the
// band's pixels of one source row lie side by side.
constexpr int32_t kBandRows = 32;

// A picture on disk is turned a band of displayed rows at a time, the band
// at most this large (and half the stage's memory bound, where that is
// less); each band reads the stored rows' part that it needs, row by row
// where that part is large, else a block of whole rows at a time.
constexpr size_t kDiskBandBytes = size_t{32} << 20;
constexpr size_t kDiskReadBytes = size_t{1} << 20;
constexpr size_t kSmallestRowRead = 4096;

}  // namespace

OrientStage::OrientStage(RasterSink& next, int64_t heldBytes)
    : next_(next), heldBytes_(heldBytes) {}

void OrientStage::begin(const RasterInfo& info) {
  info_ = info;
  rowsSeen_ = 0;
  orientation_ = info.orientation;
  if (orientation_ < 1 || orientation_ > 8) {
    std::string text = "orientation " + std::to_string(orientation_) +
                       " is not one of 1..8; the picture is taken as stored";
    warn(text.c_str());
    orientation_ = 1;
  }
  info_.orientation = 1;
  pixelBytes_ = static_cast<size_t>(bytesPerPixel(info.format));
  rowBytes_ = static_cast<size_t>(info.width) * pixelBytes_;
  if (orientation_ == 1) {
    next_.begin(info_);
    return;
  }
  picture_ =
      std::make_unique<ScratchSpace>(uint64_t{rowBytes_} * uint64_t(info.height), heldBytes_);
}

void OrientStage::row(const uint8_t* pixels) {
  if (rowsSeen_ >= info_.height) {
    throw ConvertError("picture has more rows than its height of " + std::to_string(info_.height));
  }
  if (orientation_ == 1) {
    ++rowsSeen_;
    next_.row(pixels);
    return;
  }
  picture_->write(uint64_t(rowsSeen_) * rowBytes_, pixels, rowBytes_);
  ++rowsSeen_;
}

void OrientStage::end() {
  if (rowsSeen_ != info_.height) {
    throw ConvertError("picture ended after " + std::to_string(rowsSeen_) + " of " +
                       std::to_string(info_.height) + " rows");
  }
  if (orientation_ != 1) {
    if (orientation_ <= 4) {
      giveFlipped();
    } else if (picture_->memory() != nullptr) {
      giveTransposed();
    } else {
      giveTransposedFromDisk();
    }
    picture_.reset();
  }
  next_.end();
}

// Orientations 2, 3 and 4: the displayed picture has the stored size.
void OrientStage::giveFlipped() {
  const bool mirror = orientation_ == 2 || orientation_ == 3;
  const bool upsideDown = orientation_ == 3 || orientation_ == 4;
  const int32_t width = info_.width;
  const int32_t height = info_.height;
  next_.begin(info_);
  std::vector<uint8_t> source(rowBytes_);
  std::vector<uint8_t> line(mirror ? rowBytes_ : 0);
  for (int32_t y = 0; y < height; ++y) {
    picture_->read(uint64_t(upsideDown ? height - 1 - y : y) * rowBytes_, source.data(), rowBytes_);
    if (!mirror) {
      next_.row(source.data());
      continue;
    }
    if (pixelBytes_ == 1) {
      std::reverse_copy(source.begin(), source.end(), line.data());
    } else {
      for (int32_t x = 0; x < width; ++x) {
        std::memcpy(line.data() + static_cast<size_t>(x) * pixelBytes_,
                    source.data() + static_cast<size_t>(width - 1 - x) * pixelBytes_, pixelBytes_);
      }
    }
    next_.row(line.data());
  }
}

// Orientations 5 to 8: displayed row y is stored column y (5, 6) or
// width - 1 - y (7, 8); displayed column x comes from stored row x (5, 8) or
// height - 1 - x (6, 7).
RasterInfo OrientStage::beginTransposed() {
  RasterInfo shown = info_;
  shown.width = info_.height;
  shown.height = info_.width;
  next_.begin(shown);
  return shown;
}

void OrientStage::giveTransposed() {
  const int32_t storedWidth = info_.width;
  const int32_t storedHeight = info_.height;
  const bool columnsReversed = orientation_ == 7 || orientation_ == 8;
  const bool rowsReversed = orientation_ == 6 || orientation_ == 7;
  const RasterInfo shown = beginTransposed();
  const uint8_t* picture = picture_->memory();

  const size_t shownRowBytes = static_cast<size_t>(shown.width) * pixelBytes_;
  const int32_t bandRows = std::min(kBandRows, shown.height);
  std::vector<uint8_t> band(shownRowBytes * static_cast<size_t>(bandRows));
  for (int32_t first = 0; first < shown.height; first += bandRows) {
    const int32_t rows = std::min(bandRows, shown.height - first);
    for (int32_t x = 0; x < shown.width; ++x) {
      const int32_t storedRow = rowsReversed ? storedHeight - 1 - x : x;
      const uint8_t* source = picture + static_cast<size_t>(storedRow) * rowBytes_;
      uint8_t* target = band.data() + static_cast<size_t>(x) * pixelBytes_;
      for (int32_t b = 0; b < rows; ++b) {
        const int32_t y = first + b;
        const size_t storedColumn = static_cast<size_t>(columnsReversed ? storedWidth - 1 - y : y);
        uint8_t* to = target + static_cast<size_t>(b) * shownRowBytes;
        if (pixelBytes_ == 1) {
          *to = source[storedColumn];
        } else {
          std::memcpy(to, source + storedColumn * pixelBytes_, pixelBytes_);
        }
      }
    }
    for (int32_t b = 0; b < rows; ++b) {
      next_.row(band.data() + static_cast<size_t>(b) * shownRowBytes);
    }
  }
}

// The same from a picture on disk: a band of displayed rows is the stored
// columns [firstColumn, firstColumn + rows), read from every stored row.
void OrientStage::giveTransposedFromDisk() {
  const int32_t storedWidth = info_.width;
  const int32_t storedHeight = info_.height;
  const bool columnsReversed = orientation_ == 7 || orientation_ == 8;
  const bool rowsReversed = orientation_ == 6 || orientation_ == 7;
  const RasterInfo shown = beginTransposed();

  const size_t shownRowBytes = static_cast<size_t>(shown.width) * pixelBytes_;
  const size_t bandBytes =
      std::clamp<size_t>(size_t(std::max<int64_t>(heldBytes_, 0)) / 2, 1, kDiskBandBytes);
  const int32_t bandRows =
      static_cast<int32_t>(std::clamp<size_t>(bandBytes / shownRowBytes, 1, size_t(shown.height)));
  std::vector<uint8_t> band(shownRowBytes * static_cast<size_t>(bandRows));
  // Whole stored rows read at once, for a band whose part of a row is small.
  const size_t blockRows = std::max<size_t>(1, kDiskReadBytes / rowBytes_);
  std::vector<uint8_t> block;
  for (int32_t first = 0; first < shown.height; first += bandRows) {
    const int32_t rows = std::min(bandRows, shown.height - first);
    const int32_t firstColumn = columnsReversed ? storedWidth - first - rows : first;
    const size_t partBytes = static_cast<size_t>(rows) * pixelBytes_;
    const bool wholeRows = partBytes < kSmallestRowRead && blockRows > 1;
    block.resize(wholeRows ? blockRows * rowBytes_ : partBytes);
    int32_t blockStart = 0, blockEnd = 0;  // stored rows in block, when whole
    for (int32_t storedRow = 0; storedRow < storedHeight; ++storedRow) {
      const uint8_t* part = block.data();
      if (wholeRows) {
        if (storedRow >= blockEnd) {
          blockStart = storedRow;
          blockEnd = std::min<int32_t>(storedHeight, storedRow + int32_t(blockRows));
          picture_->read(uint64_t(blockStart) * rowBytes_, block.data(),
                         size_t(blockEnd - blockStart) * rowBytes_);
        }
        part += size_t(storedRow - blockStart) * rowBytes_ + size_t(firstColumn) * pixelBytes_;
      } else {
        picture_->read(uint64_t(storedRow) * rowBytes_ + size_t(firstColumn) * pixelBytes_,
                       block.data(), partBytes);
      }
      const int32_t x = rowsReversed ? storedHeight - 1 - storedRow : storedRow;
      uint8_t* target = band.data() + static_cast<size_t>(x) * pixelBytes_;
      for (int32_t b = 0; b < rows; ++b) {
        const int32_t y = first + b;
        const size_t column = size_t((columnsReversed ? storedWidth - 1 - y : y) - firstColumn);
        std::memcpy(target + static_cast<size_t>(b) * shownRowBytes, part + column * pixelBytes_,
                    pixelBytes_);
      }
    }
    for (int32_t b = 0; b < rows; ++b) {
      next_.row(band.data() + static_cast<size_t>(b) * shownRowBytes);
    }
  }
}

}  // namespace kantero::convert
