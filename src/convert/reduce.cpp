// SPDX-License-Identifier: Apache-2.0
#include "convert/reduce.h"

#include <algorithm>
#include <string>

#include "common/grey_formula.h"
#include "convert/knp_writer.h"

namespace kantero::convert {
namespace {

int64_t ceilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

}  // namespace

int32_t reductionFactor(int64_t width, int64_t height) {
  // ceil(n / f) <= limit holds exactly when f >= ceil(n / limit).
  return static_cast<int32_t>(
      std::max<int64_t>({1, ceilDiv(width, kKnpMaxWidth), ceilDiv(height, kKnpMaxHeight)}));
}

ReduceStage::ReduceStage(int16_t colourSpace, RasterSink& next)
    : colourSpace_(colourSpace), next_(next) {}

void ReduceStage::begin(const RasterInfo& info) {
  width_ = info.width;
  height_ = info.height;
  rowsSeen_ = 0;
  rowsInBlock_ = 0;
  format_ = info.format;
  factor_ = fitsKnp(info.width, info.height) ? 1 : reductionFactor(info.width, info.height);
  reducing_ = factor_ > 1;
  if (!reducing_) {
    next_.begin(info);
    return;
  }
  if (format_ == PixelFormat::kIndexed) {
    for (int n = 0; n < 256; ++n) {
      paletteGrey_[n] = greyOf(colourSpace_, info.palette[3 * n], info.palette[3 * n + 1],
                               info.palette[3 * n + 2]);
    }
  }
  RasterInfo reduced = info;
  reduced.width = static_cast<int32_t>(ceilDiv(info.width, factor_));
  reduced.height = static_cast<int32_t>(ceilDiv(info.height, factor_));
  reduced.format = PixelFormat::kGrey;
  std::fill(std::begin(reduced.palette), std::end(reduced.palette), 0);
  sums_.assign(static_cast<size_t>(reduced.width), 0);
  out_.assign(static_cast<size_t>(reduced.width), 0);

  std::string text = "picture of " + std::to_string(info.width) + " x " +
                     std::to_string(info.height) +
                     " pixels is larger than a KNP picture holds (24576 x 32767); reduced by " +
                     std::to_string(factor_) + " to " + std::to_string(reduced.width) + " x " +
                     std::to_string(reduced.height) + " grey pixels";
  warn(text.c_str());
  next_.begin(reduced);
}

void ReduceStage::row(const uint8_t* pixels) {
  if (rowsSeen_ >= height_) {
    throw ConvertError("picture has more rows than its height of " + std::to_string(height_));
  }
  ++rowsSeen_;
  if (!reducing_) {
    next_.row(pixels);
    return;
  }
  const int32_t blocks = static_cast<int32_t>(sums_.size());
  for (int32_t bx = 0; bx < blocks; ++bx) {
    const int32_t from = bx * factor_;
    const int32_t to = std::min(width_, from + factor_);
    uint64_t sum = 0;
    switch (format_) {
      case PixelFormat::kGrey:
        for (int32_t x = from; x < to; ++x) sum += pixels[x];
        break;
      case PixelFormat::kIndexed:
        for (int32_t x = from; x < to; ++x) sum += paletteGrey_[pixels[x]];
        break;
      case PixelFormat::kRgb:
        for (int32_t x = from; x < to; ++x) {
          const uint8_t* p = pixels + 3 * static_cast<size_t>(x);
          sum += greyOf(colourSpace_, p[0], p[1], p[2]);
        }
        break;
    }
    sums_[static_cast<size_t>(bx)] += sum;
  }
  ++rowsInBlock_;
  if (rowsInBlock_ == factor_ || rowsSeen_ == height_) giveRow();
}

// Turns the sums of the current band of rows into one output row.
void ReduceStage::giveRow() {
  const int32_t blocks = static_cast<int32_t>(sums_.size());
  for (int32_t bx = 0; bx < blocks; ++bx) {
    const int32_t columns = std::min(width_ - bx * factor_, factor_);
    const uint64_t count = static_cast<uint64_t>(columns) * static_cast<uint64_t>(rowsInBlock_);
    out_[static_cast<size_t>(bx)] =
        static_cast<uint8_t>((sums_[static_cast<size_t>(bx)] + count / 2) / count);
    sums_[static_cast<size_t>(bx)] = 0;
  }
  rowsInBlock_ = 0;
  next_.row(out_.data());
}

void ReduceStage::end() {
  if (rowsSeen_ != height_) {
    throw ConvertError("picture ended after " + std::to_string(rowsSeen_) + " of " +
                       std::to_string(height_) + " rows");
  }
  next_.end();
  sums_.clear();
  out_.clear();
}

}  // namespace kantero::convert
