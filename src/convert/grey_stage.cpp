#include "convert/grey_stage.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "halftone/grey_formula.h"

namespace kantero::convert {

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
  const size_t width = greyRow_.size();
  if (colourSpace_ == kHsv) {
    for (size_t x = 0; x < width; ++x, pixels += 3) {
      out[x] = greyHsv(pixels[0], pixels[1], pixels[2]);
    }
  } else {
    for (size_t x = 0; x < width; ++x, pixels += 3) {
      out[x] = greyNtsc(pixels[0], pixels[1], pixels[2]);
    }
  }
  next_.row(out);
}

void GreyStage::end() {
  next_.end();
  greyRow_.clear();
  greyRow_.shrink_to_fit();
}

}  // namespace kantero::convert
