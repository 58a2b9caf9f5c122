// SPDX-License-Identifier: Apache-2.0
#include "ipp/job_choices.h"

#include <algorithm>
#include <memory>
#include <string>

#include "ipp/job_options.h"

namespace kantero {
namespace {

// The most copies a job may ask for, as PAPPL's copies-supported says.
constexpr int kMostCopies = 999;

std::optional<std::string> keywordAttribute(ipp_attribute_t* attribute) {
  if (attribute == nullptr) return std::nullopt;
  const char* value = ippGetString(attribute, 0, nullptr);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<int> integerAttribute(ipp_attribute_t* attribute) {
  if (attribute == nullptr) return std::nullopt;
  return ippGetInteger(attribute, 0);
}

// What the job itself gives of the three options.
PrintIntent intentOfJob(pappl_job_t* job) {
  PrintIntent intent;
  intent.colorMode = keywordAttribute(papplJobGetAttribute(job, "print-color-mode"));
  intent.quality = integerAttribute(papplJobGetAttribute(job, "print-quality"));
  intent.content = keywordAttribute(papplJobGetAttribute(job, "print-content-optimize"));
  return intent;
}

// The printer's defaults of the three options; only the values that say
// something of the halftone are named.
PrintIntent intentOfDefaults(const pappl_pr_driver_data_t& data) {
  PrintIntent intent;
  intent.quality = data.quality_default;
  if (data.color_default == PAPPL_COLOR_MODE_BI_LEVEL) intent.colorMode = "bi-level";
  if (data.content_default == PAPPL_CONTENT_PHOTO) intent.content = "photo";
  if (data.content_default == PAPPL_CONTENT_TEXT) intent.content = "text";
  return intent;
}

// The request with the printer's side filled in.
HalftoneRequest printerRequest(pappl_printer_t* printer) {
  HalftoneRequest request;
  const std::string name = std::string(kHalftoneAttribute) + "-default";
  // PAPPL hands out a copy of the driver's attributes, the caller's to free.
  const std::unique_ptr<ipp_t, decltype(&ippDelete)> attributes(
      papplPrinterGetDriverAttributes(printer), &ippDelete);
  request.halftoneDefault =
      keywordAttribute(ippFindAttribute(attributes.get(), name.c_str(), IPP_TAG_KEYWORD))
          .value_or(kAutoHalftone);
  pappl_pr_driver_data_t data;
  papplPrinterGetDriverData(printer, &data);
  request.defaults = intentOfDefaults(data);
  return request;
}

}  // namespace

JobChoices choicesOfJob(pappl_job_t* job, const pappl_pr_options_t& options,
                        const PrinterDriver& driver) {
  HalftoneRequest request = printerRequest(papplJobGetPrinter(job));
  request.halftone = keywordAttribute(papplJobGetAttribute(job, kHalftoneAttribute));
  request.job = intentOfJob(job);

  JobChoices choices;
  choices.dither = ditherFor(request);
  choices.density = densityForDarkness(options.print_darkness, options.darkness_configured);
  choices.copies = std::clamp(options.copies, 1, kMostCopies);
  choices.medium = driver.media.find(options.media.size_name);
  if (choices.medium == nullptr) choices.medium = &driver.media.media().front();
  return choices;
}

Dither defaultDitherOf(pappl_printer_t* printer) { return ditherFor(printerRequest(printer)); }

}  // namespace kantero
