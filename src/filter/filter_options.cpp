// SPDX-License-Identifier: Apache-2.0
#include "filter/filter_options.h"

#include <cups/cups.h>
#include <strings.h>

#include <cerrno>
#include <cstdlib>

namespace kantero {
namespace {

bool readDither(const char* value, Dither& dither) { return ditherOfName(value, &dither); }

bool readDotSize(const char* value, DotSize& size) { return dotSizeOfName(value, &size); }

// A PPD Boolean as CUPS options write it: True or False, and the other
// spellings cupsGetOption's callers use (yes, on, no, off), in any case.
bool readBoolean(const char* value, bool& on) {
  for (const char* yes : {"true", "yes", "on"}) {
    if (strcasecmp(value, yes) == 0) {
      on = true;
      return true;
    }
  }
  for (const char* no : {"false", "no", "off"}) {
    if (strcasecmp(value, no) == 0) {
      on = false;
      return true;
    }
  }
  return false;
}

bool readQuality(const char* value, PrintQuality& quality) {
  return printQualityOfName(value, &quality);
}

bool readDensity(const char* value, int& density) {
  char* end = nullptr;
  errno = 0;
  const long number = std::strtol(value, &end, 10);
  if (end == value || *end != '\0' || errno != 0 || number < 1 || number > 10) return false;
  density = static_cast<int>(number);
  return true;
}

// Takes the value of `name` from the options, when it is there and is a
// choice of the printer: true then. A value that is no choice is left
// alone and added to refused, to be said with what is used instead.
template <typename T>
bool take(int count, cups_option_t* options, const char* name, T& target,
          bool (*read)(const char*, T&), std::vector<std::string>& refused) {
  const char* value = cupsGetOption(name, count, options);
  if (value == nullptr) return false;
  if (read(value, target)) return true;
  refused.push_back(std::string(name) + "=" + value + " is no choice of this printer");
  return false;
}

// The queue's default of an option, when the PPD has one that reads.
template <typename T>
bool takeDefault(const QueuePpd& ppd, const char* name, T& target, bool (*read)(const char*, T&)) {
  const char* value = ppd.defaultChoice(name);
  return value != nullptr && read(value, target);
}

Dither ditherOfQueue(const QueuePpd& ppd) {
  Dither dither = Dither::kKnuth;
  if (takeDefault(ppd, "Dither", dither, readDither) && dither != Dither::kKnuth) return dither;
  PrintQuality quality = PrintQuality::kNormal;
  takeDefault(ppd, "cupsPrintQuality", quality, readQuality);
  return ditherOfPrintQuality(quality);
}

}  // namespace

std::string methodText(const FilterOptions& options) {
  std::string text = ditherName(options.dither);
  if (options.dither == Dither::kPhoto) {
    text += std::string(" for a dot of ") + dotSizeName(options.dotSize) + " x pitch";
  }
  return text;
}

FilterOptions readFilterOptions(const QueuePpd& ppd, const char* optionText) {
  FilterOptions options;
  if (!ppd.problem().empty()) {
    options.warnings.push_back(ppd.problem() + "; the built-in defaults are used");
  }
  takeDefault(ppd, "Density", options.density, readDensity);
  takeDefault(ppd, "DotSize", options.dotSize, readDotSize);
  takeDefault(ppd, "DotSizeCalibration", options.dotSizeCalibration, readBoolean);

  cups_option_t* jobOptions = nullptr;
  const int count = cupsParseOptions(optionText != nullptr ? optionText : "", 0, &jobOptions);
  std::vector<std::string> method, density, dotSize, calibration;
  PrintQuality quality = PrintQuality::kNormal;
  if (take(count, jobOptions, "Dither", options.dither, readDither, method)) {
    // The job named the method itself.
  } else if (take(count, jobOptions, "cupsPrintQuality", quality, readQuality, method) ||
             take(count, jobOptions, "print-quality", quality, readQuality, method)) {
    options.dither = ditherOfPrintQuality(quality);
  } else {
    options.dither = ditherOfQueue(ppd);
  }
  take(count, jobOptions, "Density", options.density, readDensity, density);
  take(count, jobOptions, "DotSize", options.dotSize, readDotSize, dotSize);
  take(count, jobOptions, "DotSizeCalibration", options.dotSizeCalibration, readBoolean,
       calibration);
  for (const std::string& line : method) {
    options.warnings.push_back(line + "; " + ditherName(options.dither) + " is used");
  }
  for (const std::string& line : density) {
    options.warnings.push_back(line + "; " + std::to_string(options.density) + " is used");
  }
  for (const std::string& line : dotSize) {
    options.warnings.push_back(line + "; " + dotSizeName(options.dotSize) + " is used");
  }
  for (const std::string& line : calibration) {
    options.warnings.push_back(line + "; " + (options.dotSizeCalibration ? "True" : "False") +
                               " is used");
  }
  cupsFreeOptions(count, jobOptions);
  return options;
}

}  // namespace kantero
