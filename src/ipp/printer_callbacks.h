// SPDX-License-Identifier: Apache-2.0
// The callbacks of a kantero printer beside its raster ones: the test page
// of the web interface, Identify-Printer, raw jobs in the printer's own
// stream, and the status PAPPL asks for.
#pragma once

#include <pappl/pappl.h>

#include <cstddef>

namespace kantero {

// Makes the test page, kantero's grey ramp (the bytes of `kantero -t2`,
// with the printer's default halftone), as a file of the printer's own
// stream in the spool folder, whose name goes into buffer. PAPPL prints it
// as a raw job (printRawFile). nullptr, with the reason logged, when the
// file cannot be made.
const char* makeTestPage(pappl_printer_t* printer, char* buffer, size_t size);

// Identify-Printer: the printer has no light, display or sound, so it
// feeds one blank sheet, which shows which printer it is; the message is
// logged. A printer busy with a job is left alone.
void identifyPrinter(pappl_printer_t* printer, pappl_identify_actions_t actions,
                     const char* message);

// A raw job in the printer's own stream format: its bytes go to the
// printer as they are.
bool printRawFile(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device);

// The printer tells nothing of itself (its port is one way): its supply is
// reported as black ink of unknown level.
bool updatePrinterStatus(pappl_printer_t* printer);

}  // namespace kantero
