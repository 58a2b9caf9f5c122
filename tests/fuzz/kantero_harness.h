// What the fuzz targets of the printing program share: kantero's own entry
// and run sequence, run again and again in one process.
//
// prepareHarness() is called once per process: messages go to /dev/null,
// the end of a run becomes an exception instead of the process ending
// (setRunEndHook, fuzz builds only), and a private folder is made for the
// files a target writes. runKantero() then does what main() does for one
// run, with the arguments given and the memory printer in place of
// KANTERO_PRINTER, and returns the exit code the run ended with. It closes
// a picture file that a failure left open, so that no descriptor leaks from
// run to run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_inputs.h"
#include "printer/memory_destination.h"

namespace kantero::fuzzing {

void prepareHarness();

// The private folder, and a file in it; writeFile replaces the file.
const std::string& workFolder();
std::string workFile(const char* name);
void writeFile(const std::string& path, std::string_view bytes);

// Called between reading the command line and the run sequence, so that a
// target can check the settings the command line gave.
using AfterCommandLine = void (*)();

// arguments: argv without the program name. The printer is played by
// printer, with no pause between readiness attempts.
int runKantero(const std::vector<std::string>& arguments, MemoryDestination& printer,
               AfterCommandLine afterCommandLine = nullptr);

// Checks what a run sent to the printer: a run that printed (exit code 0)
// sent one whole page that the preview reads without complaint, with as
// many dot rows as the page asked for (the picture's layout, or the test
// page's); a run that failed never ejected the page.
void checkPrinted(int exitCode, const MemoryDestination& printer);

// The input as text.
inline std::string_view text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace kantero::fuzzing
