// SPDX-License-Identifier: Apache-2.0
#include "convert/raster.h"

#include <cstdio>
#include <string>

namespace kantero::convert {
namespace {
const char* diagnosticProgram = "converter";
const char* diagnosticFile = "";
}  // namespace

void setDiagnosticNames(const char* program, const char* file) {
  diagnosticProgram = program;
  diagnosticFile = file;
}

void checkPictureSize(int64_t width, int64_t height) {
  if (width < 1 || height < 1)
    throw ConvertError("picture has no pixels (width or height below 1)");
  if (width > kMaxPixels / height) {
    throw ConvertError("picture is larger than 400 million pixels");
  }
  if (width > kMaxPictureSide || height > kMaxPictureSide) {
    throw ConvertError("picture of " + std::to_string(width) + " x " + std::to_string(height) +
                       " pixels has a side longer than " + std::to_string(kMaxPictureSide) +
                       " pixels");
  }
}

void warn(const char* text) {
  std::fprintf(stderr, "%s: %s: warning: %s\n", diagnosticProgram, diagnosticFile, text);
}

void warnOnlyFirstConverted(int64_t total, const char* unit) {
  if (total < 2) return;
  const std::string text = "the file holds " + std::to_string(total) + " " + unit +
                           "s; only the first is converted (" + std::to_string(total - 1) +
                           " left out)";
  warn(text.c_str());
}

}  // namespace kantero::convert
