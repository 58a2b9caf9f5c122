// SPDX-License-Identifier: Apache-2.0
// libFuzzer target: one of the user's table files, read by the whole
// program, which then prints a small picture with the table it holds. The
// build makes it twice:
//   fuzz_dither_file   TABLE_OPTION "-d0", TABLE_EXTENSION ".dth": the
//                      dither matrix, used to dither the picture
//   fuzz_density_file  TABLE_OPTION "-g0", TABLE_EXTENSION ".gma": the
//                      density table, through which the picture's greys go
//
// Input: the bytes of the table file. The program runs as
// "kantero TABLE_OPTION -x40 -y30 FOLDER/T.KNP", so it reads
// FOLDER/T.dth (or T.gma) and prints the fixed grey picture FOLDER/T.KNP
// (fuzz_inputs.h).
#include <cstddef>
#include <cstdint>

#include "kantero_harness.h"

using namespace kantero;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::prepareHarness();
  fuzzing::writeFile(fuzzing::workFile("T.KNP"), fuzzing::smallKnpPicture());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::writeFile(fuzzing::workFile("T" TABLE_EXTENSION), fuzzing::text(data, size));
  MemoryDestination printer;
  const std::vector<std::string> arguments = {TABLE_OPTION, "-x40", "-y30",
                                              fuzzing::workFile("T.KNP")};
  int exitCode = fuzzing::runKantero(arguments, printer);
  // Printed with the table, or the table file is unusable.
  FUZZ_CHECK(exitCode == 0 || exitCode == 4);
  // The picture is smallKnpPicture(), 32 x 24 pixels.
  fuzzing::checkPrinted(exitCode, printer, fuzzing::pageRows(arguments, 32, 24));
  return 0;
}
