// SPDX-License-Identifier: Apache-2.0
// libFuzzer target: the size file (.fal) of a raw RGB picture, read by the
// whole program, which then lays out and prints the picture it describes.
//
// Input: the bytes of the size file. The program runs as
// "kantero -x40 -y30 -d4 FOLDER/S", so it reads FOLDER/S.fal and prints the
// fixed pixel file FOLDER/S.Q0 (fuzz_inputs.h) with the size the size file
// gives.
#include <cstddef>
#include <cstdint>

#include "kantero_harness.h"
#include "picture/size_file.h"

using namespace kantero;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::prepareHarness();
  fuzzing::writeFile(fuzzing::workFile("S.Q0"), fuzzing::rawPixels());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::writeFile(fuzzing::workFile("S.fal"), fuzzing::text(data, size));
  MemoryDestination printer;
  const std::vector<std::string> arguments = {"-x40", "-y30", "-d4", fuzzing::workFile("S")};
  int exitCode = fuzzing::runKantero(arguments, printer);
  // Printed; a size the layout cannot hold; the pixel file too short for
  // that size; or a size file that is unusable.
  FUZZ_CHECK(exitCode == 0 || exitCode == 2 || exitCode == 3 || exitCode == 4);
  if (exitCode == 0) {
    const PictureSize picture = readSizeFile(fuzzing::workFile("S.fal"));
    fuzzing::checkPrinted(exitCode, printer,
                          fuzzing::pageRows(arguments, picture.width, picture.height));
  } else {
    fuzzing::checkPrinted(exitCode, printer, 0);
  }
  return 0;
}
