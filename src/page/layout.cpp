// SPDX-License-Identifier: Apache-2.0
#include "page/layout.h"

#include "common/failure.h"

namespace kantero {
namespace {

// Refuses a computed size the model cannot print, naming the argument that
// asked for it: a height comes from -y, or from -x alone; a width can only
// grow beyond the paper from -y alone, since -x admits at most 2499.
void refuseUnlessFits(const LayoutRequest& request, const PrinterModel& model, int32_t width,
                      int32_t height) {
  if (width <= model.maxColumns && height <= model.maxRows) return;
  const char* culprit = nullptr;
  if (height > model.maxRows) {
    culprit = request.heightArgument != nullptr ? request.heightArgument : request.widthArgument;
  } else {
    culprit = request.heightArgument;
  }
  const std::string named = culprit != nullptr ? culprit : "";
  throw Failure::withText(MessageId::kParameterError, named, kExitParameter,
                          "the parameter " + named + " asks for " + std::to_string(width) + " x " +
                              std::to_string(height) + " dots; the printer prints at most " +
                              std::to_string(model.maxColumns) + " x " +
                              std::to_string(model.maxRows));
}

}  // namespace

PageLayout layOutPage(const LayoutRequest& request, int sourceWidth, int sourceHeight,
                      const PrinterModel& model) {
  const int32_t sw = sourceWidth;
  const int32_t sh = sourceHeight;
  const Paper& paper = model.papers[static_cast<size_t>(request.paper)];
  const int32_t paperWidth = paper.widthDots;
  const int32_t paperHeight = paper.heightDots;
  int32_t w = request.printWidth;
  int32_t h = request.printHeight;
  int32_t ox = request.offsetX;
  int32_t oy = request.offsetY;

  if (w == 0 && h == 0) {
    w = paperWidth;
    int32_t q = sh * paperWidth / sw;
    if (q <= paperHeight) {
      h = q;
      if (oy < 0) oy = (paperHeight - h) / 2;
    } else {
      h = paperHeight;
      w = sw * paperHeight / sh;
      if (ox < 0) ox = (paperWidth - w) / 2;
    }
  } else if (h == 0) {
    h = sh * w / sw;
  } else if (w == 0) {
    w = sw * h / sh;
  } else if (sw * h > sh * w) {
    h = sh * w / sw;
  } else {
    w = sw * h / sh;
  }
  refuseUnlessFits(request, model, w, h);

  PageLayout layout;
  layout.width = w;
  layout.height = h;
  layout.offsetX = ox < 0 ? 0 : ox;
  layout.offsetY = oy < 0 ? 0 : oy;
  for (int32_t i = 0; i < w; ++i) layout.columnMap[i] = static_cast<int16_t>(sw * i / w);
  for (int32_t i = 0; i < h; ++i) layout.rowMap[i] = static_cast<int16_t>(sh * i / h);
  return layout;
}

void layOutDotForPixel(int width, int height, int offsetX, int offsetY, PageLayout& layout) {
  layout.width = width;
  layout.height = height;
  layout.offsetX = offsetX;
  layout.offsetY = offsetY;
  for (int i = 0; i < width; ++i) layout.columnMap[i] = static_cast<int16_t>(i);
  for (int i = 0; i < height; ++i) layout.rowMap[i] = static_cast<int16_t>(i);
}

}  // namespace kantero
