// SPDX-License-Identifier: Apache-2.0
// libFuzzer target: the command line and what the run sequence does with it
// before the printer: the dither matrix, the test-page choice, the check for
// a file name, the classification by extension (and the ".Q0" a name
// without one gains), and the user's table files that -d0 and -g0 ask for.
// The printer refuses every run, so nothing is printed and no converter is
// started: every run ends in a message, or answers --help or --version.
//
// Input: the arguments, separated by zero bytes. Once the command line has
// been read, every setting must lie in its range.
#include <cstddef>
#include <cstdint>

#include "app/command_line.h"
#include "common/failure.h"
#include "common/file_names.h"
#include "kantero_harness.h"

using namespace kantero;

namespace {

bool within(int value, int lowest, int highest) { return value >= lowest && value <= highest; }

// What the command line gives, whenever it gives a request at all, lies in
// the ranges its options allow.
void checkRequest(const std::vector<std::string>& arguments) {
  Request request;
  try {
    request = fuzzing::readRequest(arguments);
  } catch (const Failure& failure) {
    FUZZ_CHECK(failure.exitCode() == kExitParameter);
    return;
  }
  FUZZ_CHECK(within(request.layout.paper, 0, 6));
  FUZZ_CHECK(within(request.layout.printWidth, 0, 2499));
  FUZZ_CHECK(within(request.layout.printHeight, 0, 3999));
  FUZZ_CHECK(within(request.layout.offsetX, -32768, 32767));
  FUZZ_CHECK(within(request.layout.offsetY, -32768, 32767));
  FUZZ_CHECK(within(request.densityCurve, 0, 10));
  FUZZ_CHECK(within(static_cast<int>(request.halftoneMethod), 0, 4));
  FUZZ_CHECK(within(request.colourSpace, 0, 1));
  FUZZ_CHECK(within(static_cast<int>(request.testPage), 0, 3));
  FUZZ_CHECK(request.optionR == 0);
  FUZZ_CHECK(request.fileName.size() <= static_cast<size_t>(kPathLimit));
  FUZZ_CHECK(request.fileNamed || request.fileName.empty());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::prepareHarness();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> arguments = fuzzing::commandLineArguments(fuzzing::text(data, size));
  checkRequest(arguments);
  MemoryDestination printer;
  printer.unusable = true;
  int exitCode = fuzzing::runKantero(arguments, printer);
  if (fuzzing::answersWithoutPrinting(arguments)) {
    // --help or --version answered.
    FUZZ_CHECK(exitCode == kExitAnswered);
  } else {
    // The usage; a bad parameter, no file name or an unfamiliar extension;
    // the printer refused; a table file missing or unusable.
    FUZZ_CHECK(exitCode == 1 || exitCode == 2 || exitCode == 3 || exitCode == 4);
  }
  FUZZ_CHECK(printer.blocks.empty());
  return 0;
}
