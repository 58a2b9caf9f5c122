// SPDX-License-Identifier: Apache-2.0
// What the fuzz targets of the printing program share: kantero's own run,
// again and again in one process.
//
// prepareHarness() is called once per process: it makes a private folder
// for the files a target writes. runKantero() then does one run as the
// program does, with the arguments given and the memory printer in place
// of KANTERO_PRINTER, its texts going nowhere, and returns its exit code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "fuzz_check.h"
#include "fuzz_inputs.h"
#include "support/memory_destination.h"

namespace kantero::fuzzing {

void prepareHarness();

// The private folder, and a file in it; writeFile replaces the file.
const std::string& workFolder();
std::string workFile(const char* name);
void writeFile(const std::string& path, std::string_view bytes);

// arguments: argv without the program name. The printer is played by
// printer, with no pause between readiness attempts.
int runKantero(const std::vector<std::string>& arguments, MemoryDestination& printer);

// The request the command line reads from these arguments (argv without
// the program name); throws the Failure it refuses them with.
Request readRequest(const std::vector<std::string>& arguments);

// Whether these arguments ask for --help or --version, which a run answers
// with exit code 0 and nothing printed.
bool answersWithoutPrinting(const std::vector<std::string>& arguments);

// The dot rows a page printed with these arguments has: the grid page one
// per dot row of the paper; the ramp page its 96 rows of marks and its 480
// ramp rows, each followed by a blank row; a picture page of sourceWidth x
// sourceHeight pixels its vertical offset and one per output row. The
// arguments must be ones the command line accepts.
int64_t pageRows(const std::vector<std::string>& arguments, int sourceWidth, int sourceHeight);

// Checks what a run sent to the printer: a run that printed (exit code 0)
// sent one whole page that the preview reads without complaint, with
// expectedRows dot rows; a run that failed never ejected the page.
void checkPrinted(int exitCode, const MemoryDestination& printer, int64_t expectedRows);

// The input as text.
inline std::string_view text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace kantero::fuzzing
