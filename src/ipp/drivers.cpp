// SPDX-License-Identifier: Apache-2.0
#include "ipp/drivers.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "ipp/icons.h"
#include "ipp/job_options.h"
#include "ipp/printer_callbacks.h"
#include "ipp/raster_job.h"
#include "printer/models/models.h"

namespace kantero {
namespace {

// The one source the printer takes its paper from, and the one kind of
// paper it knows.
constexpr const char* kSource = "main";
constexpr const char* kMediaType = "stationery";

// The ten density curves as the levels of print-darkness.
constexpr int kDarknessLevels = 10;

std::vector<PrinterDriver> makeDrivers() {
  const PrinterModel& model = kanteroModel();
  std::vector<PrinterDriver> drivers;
  for (int dpi : model.resolutions) {
    const std::string resolution = std::to_string(dpi) + "dpi";
    const std::string description = std::string(model.name) + " " + resolution;
    drivers.push_back({"kantero_" + resolution, description,
                       "MFG:" + std::string(model.name) + ";MDL:" + description + ";", dpi,
                       MediaTable(model, dpi)});
  }
  return drivers;
}

const std::vector<PrinterDriver>& drivers() {
  static const std::vector<PrinterDriver> all = makeDrivers();
  return all;
}

void setCallbacks(pappl_pr_driver_data_t& data) {
  data.identify_cb = identifyPrinter;
  data.printfile_cb = printRawFile;
  data.rstartjob_cb = startRasterJob;
  data.rstartpage_cb = startRasterPage;
  data.rwriteline_cb = writeRasterLine;
  data.rendpage_cb = endRasterPage;
  data.rendjob_cb = endRasterJob;
  data.status_cb = updatePrinterStatus;
  data.testpage_cb = makeTestPage;
}

void setMedia(pappl_pr_driver_data_t& data, const MediaTable& table) {
  data.left_right = table.sideMargin();
  data.bottom_top = table.endMargin();
  data.num_media = 0;
  for (const Medium& medium : table.media()) data.media[data.num_media++] = medium.name;
  data.num_source = 1;
  data.source[0] = kSource;
  data.num_type = 1;
  data.type[0] = kMediaType;

  const Medium& first = table.media().front();
  pappl_media_col_t& col = data.media_default;
  std::snprintf(col.size_name, sizeof col.size_name, "%s", first.name);
  col.size_width = first.width;
  col.size_length = first.length;
  col.left_margin = col.right_margin = table.sideMargin();
  col.bottom_margin = col.top_margin = table.endMargin();
  std::snprintf(col.source, sizeof col.source, "%s", kSource);
  std::snprintf(col.type, sizeof col.type, "%s", kMediaType);
  data.media_ready[0] = col;
}

void setIcons(pappl_pr_driver_data_t& data) {
  const std::span<const PrinterIcon> icons = printerIcons();
  for (size_t i = 0; i < icons.size() && i < 3; ++i) {
    data.icons[i].data = icons[i].data;
    data.icons[i].datalen = icons[i].size;
  }
}

// The attributes PAPPL does not make from the driver data: the halftone
// choices, and what an IPP Everywhere client asks of every printer.
ipp_t* extraAttributes() {
  ipp_t* attrs = ippNew();
  std::vector<std::string> keywords = {kAutoHalftone};
  for (Dither dither : kDitherChoices) keywords.push_back(halftoneKeyword(dither));
  std::vector<const char*> values;
  for (const std::string& keyword : keywords) values.push_back(keyword.c_str());
  const std::string supported = std::string(kHalftoneAttribute) + "-supported";
  const std::string byDefault = std::string(kHalftoneAttribute) + "-default";
  ippAddStrings(attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, supported.c_str(),
                static_cast<int>(values.size()), nullptr, values.data());
  ippAddString(attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, byDefault.c_str(), nullptr, kAutoHalftone);

  ippAddString(attrs, IPP_TAG_PRINTER, IPP_CONST_TAG(IPP_TAG_KEYWORD),
               "print-rendering-intent-supported", nullptr, "auto");
  ippAddString(attrs, IPP_TAG_PRINTER, IPP_CONST_TAG(IPP_TAG_KEYWORD),
               "print-rendering-intent-default", nullptr, "auto");
  ippAddBoolean(attrs, IPP_TAG_PRINTER, "preferred-attributes-supported", 0);
  // IPP Everywhere asks every printer for these; PAPPL 1.3.1 takes no
  // overrides with a job (it leaves them out as unsupported), so a job
  // prints as a whole with the job's own attributes.
  static const char* const kOverrides[] = {"document-number", "pages"};
  ippAddStrings(attrs, IPP_TAG_PRINTER, IPP_CONST_TAG(IPP_TAG_KEYWORD), "overrides-supported", 2,
                nullptr, kOverrides);
  ippAddString(attrs, IPP_TAG_PRINTER, IPP_CONST_TAG(IPP_TAG_KEYWORD),
               "pwg-raster-document-sheet-back", nullptr, "normal");
  return attrs;
}

}  // namespace

std::span<const PrinterDriver> printerDrivers() { return drivers(); }

const PrinterDriver* driverNamed(const char* name) {
  if (name == nullptr) return nullptr;
  for (const PrinterDriver& driver : drivers()) {
    if (driver.name == name) return &driver;
  }
  return nullptr;
}

const PrinterDriver* driverOf(pappl_printer_t* printer) {
  return driverNamed(papplPrinterGetDriverName(printer));
}

std::span<pappl_pr_driver_t> papplDriverList() {
  static std::vector<pappl_pr_driver_t> list = [] {
    std::vector<pappl_pr_driver_t> entries;
    for (const PrinterDriver& driver : drivers()) {
      entries.push_back(
          {driver.name.c_str(), driver.description.c_str(), driver.deviceId.c_str(), nullptr});
    }
    return entries;
  }();
  return list;
}

bool describePrinter(pappl_system_t* system, const char* driverName, const char* deviceUri,
                     const char* deviceId, pappl_pr_driver_data_t* data, ipp_t** attrs,
                     void* context) {
  (void)deviceUri;
  (void)deviceId;
  (void)context;
  const PrinterDriver* driver = driverNamed(driverName);
  if (driver == nullptr) {
    papplLog(system, PAPPL_LOGLEVEL_ERROR, "No driver is named '%s'.", driverName);
    return false;
  }
  setCallbacks(*data);
  data->format = kStreamFormat;
  std::snprintf(data->make_and_model, sizeof data->make_and_model, "%s",
                driver->description.c_str());
  data->ppm = 1;
  setIcons(*data);
  data->kind = PAPPL_KIND_DOCUMENT | PAPPL_KIND_PHOTO | PAPPL_KIND_POSTCARD;
  data->has_supplies = true;
  data->orient_default = IPP_ORIENT_PORTRAIT;
  data->color_supported =
      PAPPL_COLOR_MODE_AUTO | PAPPL_COLOR_MODE_MONOCHROME | PAPPL_COLOR_MODE_BI_LEVEL;
  data->color_default = PAPPL_COLOR_MODE_MONOCHROME;
  data->content_default = PAPPL_CONTENT_AUTO;
  data->quality_default = IPP_QUALITY_NORMAL;
  // Grey pages arrive as they are: the driver halftones them itself, with
  // kantero's density curves and halftoners.
  data->raster_types = PAPPL_PWG_RASTER_TYPE_SGRAY_8;
  data->force_raster_type = PAPPL_PWG_RASTER_TYPE_NONE;
  data->duplex = PAPPL_DUPLEX_NONE;
  data->sides_supported = PAPPL_SIDES_ONE_SIDED;
  data->sides_default = PAPPL_SIDES_ONE_SIDED;
  data->num_resolution = 1;
  data->x_resolution[0] = data->y_resolution[0] = driver->dpi;
  data->x_default = data->y_default = driver->dpi;
  setMedia(*data, driver->media);
  data->darkness_supported = kDarknessLevels;
  data->darkness_configured = kDefaultDarknessConfigured;
  data->darkness_default = 0;
  data->identify_supported = PAPPL_IDENTIFY_ACTIONS_DISPLAY;
  data->identify_default = PAPPL_IDENTIFY_ACTIONS_DISPLAY;
  data->num_vendor = 1;
  data->vendor[0] = kHalftoneAttribute;
  *attrs = extraAttributes();
  return true;
}

const char* driverForDevice(const char* deviceInfo, const char* deviceUri, const char* deviceId,
                            void* context) {
  (void)deviceInfo;
  (void)deviceUri;
  (void)context;
  if (deviceId == nullptr) return nullptr;
  const std::string manufacturer = "MFG:" + std::string(kanteroModel().name) + ";";
  for (const char* at = deviceId; *at != '\0'; ++at) {
    if ((at == deviceId || at[-1] == ';') &&
        strncasecmp(at, manufacturer.c_str(), manufacturer.size()) == 0) {
      return drivers().front().name.c_str();
    }
  }
  return nullptr;
}

}  // namespace kantero
