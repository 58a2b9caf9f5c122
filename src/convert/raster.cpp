#include "convert/raster.h"

#include <cstdio>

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
}

void warn(const char* text) {
  std::fprintf(stderr, "%s: %s: warning: %s\n", diagnosticProgram, diagnosticFile, text);
}

}  // namespace kantero::convert
