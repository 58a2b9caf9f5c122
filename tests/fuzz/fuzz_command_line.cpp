// libFuzzer target: the command line and what the run sequence does with it
// before the printer: the dither matrix, the test-page choice, the check for
// a file name, the classification by extension (and the ".Q0" a name
// without one gains), and the user's table files that -d0 and -g0 ask for.
// The printer refuses every run, so nothing is printed and no converter is
// started: every run ends in a message.
//
// Input: the arguments, separated by zero bytes. Once the command line has
// been read, every setting must lie in its range.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/state.h"
#include "kantero_harness.h"

using namespace kantero;

namespace {

bool within(int value, int lowest, int highest) { return value >= lowest && value <= highest; }

void checkSettings() {
  const RunSettings& run = state.run;
  FUZZ_CHECK(within(run.paper, 0, 6));
  FUZZ_CHECK(within(run.printWidth, 0, 2499));
  FUZZ_CHECK(within(run.printHeight, 0, 3999));
  FUZZ_CHECK(within(run.densityTable, 0, 10));
  FUZZ_CHECK(within(run.ditherPattern, 0, 4));
  FUZZ_CHECK(within(run.colourSpace, 0, 1));
  FUZZ_CHECK(within(run.testPage, 0, 2));
  FUZZ_CHECK(run.optionR == 0);
  FUZZ_CHECK(std::strlen(run.fileName) <= static_cast<size_t>(kPathLimit));
  FUZZ_CHECK(state.fileNamed || run.fileName[0] == '\0');
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::prepareHarness();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> arguments = fuzzing::commandLineArguments(fuzzing::text(data, size));
  MemoryDestination printer;
  printer.unusable = true;
  int exitCode = fuzzing::runKantero(arguments, printer, checkSettings);
  // The usage; a bad parameter, no file name or an unfamiliar extension; the
  // printer refused; a table file missing or unusable.
  FUZZ_CHECK(exitCode == 1 || exitCode == 2 || exitCode == 3 || exitCode == 4);
  FUZZ_CHECK(printer.blocks.empty());
  return 0;
}
