// SPDX-License-Identifier: Apache-2.0
// The printer drivers of the application: one per resolution of kantero's
// printer model (kantero_300dpi, kantero_360dpi), as kantero.drv has one
// model per resolution, since the printer takes no command for it.
//
// A driver tells PAPPL what its printers are (describePrinter): the media
// of media.h, 8-bit grey PWG raster (sgray_8) and Apple raster in, the
// options of job_options.h, the printer's own stream format for raw jobs,
// and the callbacks that print (raster_job.h, printer_callbacks.h).
#pragma once

#include <pappl/pappl.h>

#include <span>
#include <string>

#include "ipp/media.h"
#include "printer/printer_model.h"

namespace kantero {

// The MIME type of the printer's own byte stream: raw jobs in it go to the
// printer as they are, and the test page is one.
inline constexpr const char* kStreamFormat = "application/vnd.kantero-stream";

// The vendor attribute that chooses the halftone (job_options.h).
inline constexpr const char* kHalftoneAttribute = "kantero-halftone";

struct PrinterDriver {
  std::string name;         // "kantero_300dpi"
  std::string description;  // "Kantero 300dpi", the printer-make-and-model
  std::string deviceId;     // IEEE-1284 device ID the driver matches
  int dpi;
  MediaTable media;
};

// Every driver, one per resolution of the model, made once.
std::span<const PrinterDriver> printerDrivers();
// The driver of that name; nullptr when there is none.
const PrinterDriver* driverNamed(const char* name);
// The driver a printer was made with; nullptr for none of ours.
const PrinterDriver* driverOf(pappl_printer_t* printer);

// The drivers as papplMainloop and papplSystemSetPrinterDrivers take them.
std::span<pappl_pr_driver_t> papplDriverList();

// The driver callback: fills data and *attrs for a printer of driver
// driverName. False for a name that is no driver of ours.
bool describePrinter(pappl_system_t* system, const char* driverName, const char* deviceUri,
                     const char* deviceId, pappl_pr_driver_data_t* data, ipp_t** attrs,
                     void* context);

// The auto-add callback: the driver for a device whose IEEE-1284 ID names
// kantero's printer (MFG:Kantero), else nullptr.
const char* driverForDevice(const char* deviceInfo, const char* deviceUri, const char* deviceId,
                            void* context);

}  // namespace kantero
