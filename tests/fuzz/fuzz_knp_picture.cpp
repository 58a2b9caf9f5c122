// SPDX-License-Identifier: Apache-2.0
// libFuzzer target: a KNP picture file printed by the whole program, from
// the command line through the header and palette checks, the page layout,
// the row pipeline, halftoning and packing, into the memory printer.
//
// Input: one line of options (such as "-x120 -y80 -d4"), a line feed, then
// the bytes of the KNP file, which is printed as the last argument
// (fuzz_inputs.h). What was printed is read back by the preview's stream
// reader.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/exit_code.h"
#include "common/knp_format.h"
#include "kantero_harness.h"

using namespace kantero;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::prepareHarness();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input = fuzzing::text(data, size);
  size_t rest = 0;
  std::vector<std::string> arguments = fuzzing::optionsLine(input, &rest);
  const std::string picture = fuzzing::workFile("P.KNP");
  fuzzing::writeFile(picture, input.substr(rest));
  arguments.push_back(picture);

  MemoryDestination printer;
  int exitCode = fuzzing::runKantero(arguments, printer);
  if (fuzzing::answersWithoutPrinting(arguments)) {
    // --help or --version answered before the picture was looked at.
    FUZZ_CHECK(exitCode == kExitAnswered);
    FUZZ_CHECK(printer.blocks.empty() && !printer.finished);
    return 0;
  }
  // Printed, the usage (-?), a bad option, the file cut short, or a file that is no usable
  // KNP picture (or a table the options asked for is missing).
  FUZZ_CHECK(exitCode == 0 || exitCode == 1 || exitCode == 2 || exitCode == 3 || exitCode == 4);
  int64_t rows = 0;
  if (exitCode == 0) {
    // A picture page printed from a whole header; a test page (-t) prints
    // whatever the file holds, and its rows do not depend on it.
    uint8_t header[kKnpHeaderBytes] = {};
    std::memcpy(header, input.data() + rest, std::min(sizeof header, input.size() - rest));
    const KnpHeader knp = decodeKnpHeader(header);
    rows = fuzzing::pageRows(arguments, knp.width, knp.height);
  }
  fuzzing::checkPrinted(exitCode, printer, rows);
  return 0;
}
