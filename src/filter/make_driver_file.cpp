// SPDX-License-Identifier: Apache-2.0
// make_driver_file TEMPLATE OUTPUT VERSION: writes the CUPS driver file
// (kantero.drv) from its template, with VERSION for every @PROJECT_VERSION@
// and, for every line "@MEDIA DPI@", the media rows of the printer model's
// papers at DPI dots per inch (each paper's sheet and the margins that
// centre its printable area on it), then the custom size: any sheet from
// half an inch square up to the model's widest row and longest page at
// that resolution, printable to its edges; and for the line "@PICTURE
// FILTERS@", a Filter row for each picture type that picturetokantero
// prints (picture_types.h). Part of the build, so that the driver's
// printable areas are the ones kantero prints. Ends with status 1, writing
// nothing, when a line names a resolution the model does not print at or
// a printable area does not fit its sheet (the first such problem is told).
#include <cstdio>
#include <fstream>
#include <string>

#include "filter/picture_types.h"
#include "printer/models/models.h"

namespace {

using kantero::Paper;
using kantero::PrinterModel;

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// One CustomMedia row: name, sheet width and length, the margins left,
// bottom, right and top, in points, and the PostScript that asks for the
// size.
std::string mediaRow(const Paper& paper, int dpi, bool isDefault, std::string* problem) {
  const double areaWidth = paper.widthDots * 72.0 / dpi;
  const double areaHeight = paper.heightDots * 72.0 / dpi;
  const bool custom = paper.sheetWidthPoints == 0;
  const double sheetWidth = custom ? areaWidth : paper.sheetWidthPoints;
  const double sheetHeight = custom ? areaHeight : paper.sheetHeightPoints;
  const double side = (sheetWidth - areaWidth) / 2;
  const double end = (sheetHeight - areaHeight) / 2;
  if ((side < 0 || end < 0) && problem->empty()) {
    *problem =
        std::string(paper.name) + " does not fit its sheet at " + std::to_string(dpi) + " dpi";
  }
  const std::string size = number(sheetWidth) + " " + number(sheetHeight);
  const std::string postScript = "\"<</PageSize[" + size + "]/ImagingBBox null>>setpagedevice\"";
  return std::string(isDefault ? "*" : "") + "CustomMedia \"" + paper.name + "/" + paper.text +
         "\" " + size + " " + number(side) + " " + number(end) + " " + number(side) + " " +
         number(end) + " " + postScript + " " + postScript;
}

// The rows of every paper at dpi, indented as the marker line: the papers
// with a standard sheet first, then the custom sizes, each in the order of
// -p; the model's first paper is the default.
std::string mediaRows(const PrinterModel& model, int dpi, const std::string& indent,
                      std::string* problem) {
  std::string rows;
  for (bool custom : {false, true}) {
    for (const Paper& paper : model.papers) {
      if ((paper.sheetWidthPoints == 0) != custom) continue;
      rows += indent + mediaRow(paper, dpi, &paper == &model.papers[0], problem) + "\n";
    }
  }
  return rows;
}

// The lines that offer custom sizes at dpi, indented as the marker line.
std::string customSizeLines(const PrinterModel& model, int dpi, const std::string& indent) {
  return indent + "VariablePaperSize Yes\n" + indent + "MinSize 36 36\n" + indent + "MaxSize " +
         number(model.maxColumns * 72.0 / dpi) + " " + number(model.maxRows * 72.0 / dpi) + "\n" +
         indent + "HWMargins 0 0 0 0\n";
}

// The Filter rows that send every picture type to picturetokantero.
std::string pictureFilterRows(const std::string& indent) {
  std::string rows;
  for (const kantero::PictureType& type : kantero::pictureTypes()) {
    rows += indent + "Filter \"" + type.mimeType + " 50 picturetokantero\"\n";
  }
  return rows;
}

// The DPI of a marker line "@MEDIA DPI@" (without its indent); 0 for any
// other line.
int markedResolution(const std::string& text) {
  const std::string head = "@MEDIA ";
  if (text.size() <= head.size() + 1 || text.compare(0, head.size(), head) != 0 ||
      text.back() != '@') {
    return 0;
  }
  int dpi = 0;
  for (size_t i = head.size(); i + 1 < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9' || dpi > 100000) return 0;
    dpi = dpi * 10 + (text[i] - '0');
  }
  return dpi;
}

bool modelPrintsAt(const PrinterModel& model, int dpi) {
  for (int resolution : model.resolutions) {
    if (resolution == dpi) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_driver_file TEMPLATE OUTPUT VERSION\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::perror(argv[1]);
    return 1;
  }
  const PrinterModel& model = kantero::kanteroModel();
  const std::string version = argv[3];
  std::string out, line, problem;
  while (std::getline(in, line)) {
    const size_t first = line.find_first_not_of(' ');
    if (first != std::string::npos &&
        line.compare(first, std::string::npos, "@PICTURE FILTERS@") == 0) {
      out += pictureFilterRows(line.substr(0, first));
      continue;
    }
    const int dpi = first == std::string::npos ? 0 : markedResolution(line.substr(first));
    if (dpi > 0) {
      if (!modelPrintsAt(model, dpi)) {
        if (problem.empty()) problem = "the model does not print at " + line.substr(first);
        continue;
      }
      out += mediaRows(model, dpi, line.substr(0, first), &problem);
      out += customSizeLines(model, dpi, line.substr(0, first));
      continue;
    }
    for (size_t at; (at = line.find("@PROJECT_VERSION@")) != std::string::npos;) {
      line.replace(at, 17, version);
    }
    out += line + "\n";
  }
  if (!problem.empty()) {
    std::fprintf(stderr, "make_driver_file: %s\n", problem.c_str());
    return 1;
  }
  std::ofstream file(argv[2], std::ios::binary);
  file << out;
  if (!file.flush()) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
