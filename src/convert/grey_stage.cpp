// SPDX-License-Identifier: Apache-2.0
#include "convert/grey_stage.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/grey_formula.h"

namespace kantero::convert {
namespace {

// The loops below are built for several instruction sets, and the best one
// the processor has is picked when the program starts: three-byte pixels
// need byte shuffles that the x86-64 baseline lacks, and with them the
// compiler turns each loop into vector code about eight times as fast.
#if defined(__x86_64__) && defined(__has_attribute)
#if __has_attribute(target_clones)
#define KANTERO_PIXEL_LOOP __attribute__((target_clones("avx2", "sse4.1", "default")))
#endif
#endif
#ifndef KANTERO_PIXEL_LOOP
#define KANTERO_PIXEL_LOOP
#endif

KANTERO_PIXEL_LOOP void ntscRow(const uint8_t* pixels, uint8_t* out, size_t width) {
  for (size_t x = 0; x < width; ++x) {
    out[x] = greyNtsc(pixels[3 * x], pixels[3 * x + 1], pixels[3 * x + 2]);
  }
}

KANTERO_PIXEL_LOOP void hsvRow(const uint8_t* pixels, uint8_t* out, size_t width) {
  for (size_t x = 0; x < width; ++x) {
    out[x] = greyHsv(pixels[3 * x], pixels[3 * x + 1], pixels[3 * x + 2]);
  }
}

}  // namespace

void makeGreyRow(int colourSpace, const uint8_t* rgb, uint8_t* grey, size_t width) {
  if (colourSpace == kHsv) {
    hsvRow(rgb, grey, width);
  } else {
    ntscRow(rgb, grey, width);
  }
}

int16_t colourSpaceFromEnvironment() {
  const char* value = std::getenv("KANTERO_COLOURSPACE");
  if (value == nullptr || *value == 0 || std::strcmp(value, "0") == 0) return kNtsc;
  if (std::strcmp(value, "1") == 0) return kHsv;
  std::string text = "KANTERO_COLOURSPACE is \"";
  text += value;
  text += "\", not 0 (NTSC) or 1 (HSV); using the NTSC grey formula";
  warn(text.c_str());
  return kNtsc;
}

GreyStage::GreyStage(int16_t colourSpace, RasterSink& next)
    : colourSpace_(colourSpace == kHsv ? kHsv : kNtsc), next_(next) {}

void GreyStage::begin(const RasterInfo& info) {
  convert_ = info.format == PixelFormat::kRgb;
  if (!convert_) {
    next_.begin(info);
    return;
  }
  greyRow_.assign(static_cast<size_t>(info.width), 0);
  RasterInfo grey = info;
  grey.format = PixelFormat::kGrey;
  next_.begin(grey);
}

void GreyStage::row(const uint8_t* pixels) {
  if (!convert_) {
    next_.row(pixels);
    return;
  }
  uint8_t* out = greyRow_.data();
  makeGreyRow(colourSpace_, pixels, out, greyRow_.size());
  next_.row(out);
}

void GreyStage::end() {
  next_.end();
  greyRow_.clear();
  greyRow_.shrink_to_fit();
}

}  // namespace kantero::convert
