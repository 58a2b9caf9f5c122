#include "page/layout.h"

#include "common/failure.h"
#include "page/paper.h"

namespace kantero {
namespace {

// Refuses a computed size the maps cannot hold, naming the argument that
// asked for it: a height comes from -y, or from -x alone; a width can only
// grow beyond the paper from -y alone, since -x admits at most 2499.
void refuseUnlessFits(const LayoutRequest& request, int32_t width, int32_t height) {
  if (width <= kMaxColumns && height <= kMaxRows) return;
  const char* culprit = nullptr;
  if (height > kMaxRows) {
    culprit = request.heightArgument != nullptr ? request.heightArgument : request.widthArgument;
  } else {
    culprit = request.heightArgument;
  }
  throw Failure::withText(MessageId::kParameterError, culprit != nullptr ? culprit : "",
                          kExitParameter);
}

}  // namespace

PageLayout layOutPage(const LayoutRequest& request, int sourceWidth, int sourceHeight) {
  const int32_t sw = sourceWidth;
  const int32_t sh = sourceHeight;
  const int32_t paperWidth = kPaperTable[request.paper].width;
  const int32_t paperHeight = kPaperTable[request.paper].height;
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
  refuseUnlessFits(request, w, h);

  PageLayout layout;
  layout.width = w;
  layout.height = h;
  layout.offsetX = ox < 0 ? 0 : ox;
  layout.offsetY = oy < 0 ? 0 : oy;
  for (int32_t i = 0; i < w; ++i) layout.columnMap[i] = static_cast<int16_t>(sw * i / w);
  for (int32_t i = 0; i < h; ++i) layout.rowMap[i] = static_cast<int16_t>(sh * i / h);
  return layout;
}

}  // namespace kantero
