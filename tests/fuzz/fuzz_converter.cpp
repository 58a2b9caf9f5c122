// SPDX-License-Identifier: Apache-2.0
// libFuzzer target: one converter's decoding, from the picture file to the
// KNP picture file it would write. The build makes it once per reader,
// naming it in READER (readJpeg, readTiff and so on, after
// src/convert/converters.list).
//
// Input: the bytes of a picture file. The reader reads it through a memory
// file (/proc/self/fd/N, since readers take a path) and hands its raster
// along the chain every converter runs (converter_main.cpp):
//
//   reader -> GreyStage -> OrientStage -> ReduceStage -> KnpWriter
//
// with the writer's output in a second memory file. Each input must either
// be refused with a ConvertError (or std::bad_alloc, which the converter
// reports as lack of memory), or give a complete KNP picture file whose
// length matches its header. A std::logic_error (a std::out_of_range from a
// vector, for example) is a fault of the code, never of the input.
//
// The readers keep their own bounds (src/convert/limits.h) here as in the
// converter programs, and tests/fuzz/run gives libFuzzer the time and the
// memory those bounds promise, so that an input that costs more is a
// finding. Nothing else holds the pictures back: a small input that claims
// a picture of hundreds of megapixels is decoded, turned and written in
// full, as the converter program would, so that what such a picture costs
// is fuzzed too.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "convert/grey_stage.h"
#include "convert/knp_writer.h"
#include "convert/orient.h"
#include "convert/raster.h"
#include "convert/reduce.h"
#include "fuzz_check.h"

namespace {

using namespace kantero;
using namespace kantero::convert;

int input = -1;
int output = -1;
std::string inputPath;
std::string outputPath;

int memoryFile(const char* name) {
  int fd = memfd_create(name, MFD_CLOEXEC);
  FUZZ_CHECK(fd >= 0);
  return fd;
}

void replace(int fd, const uint8_t* data, size_t size) {
  FUZZ_CHECK(ftruncate(fd, 0) == 0);
  size_t done = 0;
  while (done < size) {
    ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    FUZZ_CHECK(n > 0);
    done += static_cast<size_t>(n);
  }
}

int16_t little16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<int16_t>(b[at] | (b[at + 1] << 8));
}

// The KNP file the chain wrote: header, palette for a palette picture,
// then exactly width x height pixel bytes (only the header is read back:
// the pixels may be hundreds of megabytes).
void checkKnpFile() {
  off_t length = lseek(output, 0, SEEK_END);
  FUZZ_CHECK(length >= kKnpHeaderBytes);
  std::vector<uint8_t> file(kKnpHeaderBytes);
  FUZZ_CHECK(pread(output, file.data(), file.size(), 0) == kKnpHeaderBytes);
  FUZZ_CHECK(std::memcmp(file.data(), "ZORVIK", 6) == 0);
  const int64_t width = little16(file, 6), height = little16(file, 8);
  const int16_t kind = little16(file, 10);
  FUZZ_CHECK(fitsKnp(width, height));
  FUZZ_CHECK(kind == kKnpPalettePicture || kind == kKnpGreyPicture);
  const int64_t expected =
      kKnpHeaderBytes + (kind == kKnpPalettePicture ? kKnpPaletteBytes : 0) + width * height;
  FUZZ_CHECK(length == expected);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  input = memoryFile("picture");
  output = memoryFile("knp");
  inputPath = "/proc/self/fd/" + std::to_string(input);
  outputPath = "/proc/self/fd/" + std::to_string(output);
  setDiagnosticNames("fuzz", inputPath.c_str());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  replace(input, data, size);
  replace(output, nullptr, 0);
  bool complete = false;
  try {
    const int16_t colourSpace = colourSpaceFromEnvironment();
    KnpWriter writer(outputPath.c_str());
    ReduceStage reduce(colourSpace, writer);
    OrientStage orient(reduce);
    GreyStage grey(colourSpace, orient);
    READER(inputPath.c_str(), grey);
    complete = writer.complete();
  } catch (const ConvertError&) {
  } catch (const std::bad_alloc&) {
  } catch (const std::logic_error& e) {
    std::fprintf(stderr, "logic error: %s\n", e.what());
    std::abort();
  }
  if (complete) checkKnpFile();
  return 0;
}
