// SPDX-License-Identifier: Apache-2.0
#include "ipp/media.h"

#include <cups/cups.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ipp/keywords.h"

namespace kantero {
namespace {

// Hundredths of a millimetre that hold `dots` dots at dpi, rounded up.
int hundredthsHolding(int dots, int dpi) { return (dots * 2540 + dpi - 1) / dpi; }

// A length in millimetres as a PWG name writes it: at most two decimals,
// no trailing zeros ("211.67", "148").
std::string millimetres(int hundredths) {
  char text[32];
  std::snprintf(text, sizeof text, "%d.%02d", hundredths / 100, hundredths % 100);
  std::string value = text;
  while (value.back() == '0') value.pop_back();
  if (value.back() == '.') value.pop_back();
  return value;
}

void nameOwn(Medium& medium) {
  const std::string name = "om_" + keywordOf(medium.paper->name) + "_" + millimetres(medium.width) +
                           "x" + millimetres(medium.length) + "mm";
  std::snprintf(medium.name, sizeof medium.name, "%s", name.c_str());
}

// Fills in the medium's name and sheet.
void describe(Medium& medium, int dpi) {
  const Paper& paper = *medium.paper;
  const pwg_media_t* standard = paper.pwgName != nullptr ? pwgMediaForPWG(paper.pwgName) : nullptr;
  if (standard == nullptr) {
    medium.width = hundredthsHolding(paper.widthDots, dpi);
    medium.length = hundredthsHolding(paper.heightDots, dpi);
    nameOwn(medium);
    return;
  }
  medium.width = standard->width;
  medium.length = standard->length;
  if (paper.sheetWidthPoints > paper.sheetHeightPoints) {
    std::swap(medium.width, medium.length);
    nameOwn(medium);
    return;
  }
  std::snprintf(medium.name, sizeof medium.name, "%s", paper.pwgName);
}

// The margin, in hundredths of a millimetre, that keeps a client's content
// inside `area` dots centred on `sheet` dots: the wider of the two sides.
int marginFor(int sheet, int area, int dpi) {
  if (area >= sheet) return 0;
  const int before = (sheet - area) / 2;
  return hundredthsHolding(sheet - area - before, dpi);
}

bool near(unsigned page, int sheet) {
  const int difference = std::abs(static_cast<int>(page) - sheet);
  return difference <= std::max(2, sheet / 50);
}

}  // namespace

int sheetDots(int hundredths, int dpi) { return hundredths * dpi / 2540; }

MediaTable::MediaTable(const PrinterModel& model, int dpi) : dpi_(dpi) {
  for (const Paper& paper : model.papers) {
    if (count_ == kMaxMedia) break;
    Medium& medium = media_[count_];
    medium.paper = &paper;
    medium.paperIndex = count_;
    describe(medium, dpi);
    const int width = std::min<int>(paper.widthDots, model.maxColumns);
    const int height = std::min<int>(paper.heightDots, model.maxRows);
    sideMargin_ = std::max(sideMargin_, marginFor(sheetDots(medium.width, dpi), width, dpi));
    endMargin_ = std::max(endMargin_, marginFor(sheetDots(medium.length, dpi), height, dpi));
    ++count_;
  }
}

const Medium* MediaTable::find(const char* name) const {
  if (name == nullptr) return nullptr;
  for (const Medium& medium : media()) {
    if (std::strcmp(medium.name, name) == 0) return &medium;
  }
  return nullptr;
}

const Medium* MediaTable::matchingPage(unsigned width, unsigned height) const {
  const Medium* closest = nullptr;
  int closestDifference = 0;
  for (const Medium& medium : media()) {
    const int sheetWidth = sheetDots(medium.width, dpi_);
    const int sheetHeight = sheetDots(medium.length, dpi_);
    if (!near(width, sheetWidth) || !near(height, sheetHeight)) continue;
    const int difference = std::abs(static_cast<int>(width) - sheetWidth) +
                           std::abs(static_cast<int>(height) - sheetHeight);
    if (closest == nullptr || difference < closestDifference) {
      closest = &medium;
      closestDifference = difference;
    }
  }
  return closest;
}

PrintWindow printWindow(unsigned pageWidth, unsigned pageHeight, const Paper& paper,
                        const PrinterModel& model) {
  PrintWindow window;
  const int width = static_cast<int>(std::min<unsigned>(pageWidth, 1u << 20));
  const int height = static_cast<int>(std::min<unsigned>(pageHeight, 1u << 20));
  window.width = std::min({width, static_cast<int>(paper.widthDots), model.maxColumns});
  window.height = std::min({height, static_cast<int>(paper.heightDots), model.maxRows});
  window.left = (width - window.width) / 2;
  window.top = (height - window.height) / 2;
  return window;
}

}  // namespace kantero
