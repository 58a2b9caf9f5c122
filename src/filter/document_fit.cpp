// SPDX-License-Identifier: Apache-2.0
#include "filter/document_fit.h"

#include <cups/cups.h>

#include <cstdio>
#include <cstring>

namespace kantero {
namespace {

// The options by which a job says itself how its pages are scaled or laid
// out.
constexpr const char* kLayoutOptions[] = {
    "print-scaling",   "fit-to-page",           "fitplot",   "scaling",
    "natural-scaling", "orientation-requested", "landscape",
};

// The option of the job that lays the pages out itself, or nullptr.
const char* layoutOptionOf(int count, cups_option_t* options) {
  for (const char* name : kLayoutOptions) {
    if (cupsGetOption(name, count, options) != nullptr) return name;
  }
  // CUPS adds number-up=1 to every job.
  const char* up = cupsGetOption("number-up", count, options);
  if (up != nullptr && std::strcmp(up, "1") != 0) return "number-up";
  return nullptr;
}

// Documents CUPS made itself from the job's file, within the printable area.
bool madeByCups(const char* contentType) {
  if (contentType == nullptr) return false;
  return std::strncmp(contentType, "text/", 5) == 0 ||
         std::strncmp(contentType, "image/", 6) == 0 ||
         std::strcmp(contentType, "application/vnd.cups-banner") == 0;
}

std::string points(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

FitDecision unchanged(std::string reason) {
  FitDecision decision;
  decision.reason = std::move(reason);
  return decision;
}

}  // namespace

FitDecision decideFit(QueuePpd& ppd, const char* optionText, const char* contentType) {
  if (madeByCups(contentType)) {
    return unchanged(std::string("CUPS laid the ") + contentType +
                     " document out within the printable area");
  }
  cups_option_t* options = nullptr;
  const int count = cupsParseOptions(optionText != nullptr ? optionText : "", 0, &options);
  const char* layout = layoutOptionOf(count, options);
  std::string why;
  if (layout != nullptr) why = std::string("the job sets ") + layout;
  ppd.markJobOptions(count, options);
  cupsFreeOptions(count, options);
  if (!why.empty()) return unchanged(why);
  if (!ppd.read()) return unchanged("the queue has no PPD");

  const std::optional<SheetArea> paper = ppd.markedSheet();
  if (!paper) return unchanged("the queue's PPD names no paper");
  FitDecision decision;
  decision.width = paper->right - paper->left;
  decision.height = paper->top - paper->bottom;
  const std::string area = "Custom." + points(decision.width) + "x" + points(decision.height);
  if (!ppd.sheet(area.c_str(), decision.width, decision.height)) {
    return unchanged("the queue's PPD has no custom size as large as the printable area");
  }
  decision.fit = true;
  decision.pdftopdfOptions = "PageSize=" + area + " print-scaling=auto-fit";
  return decision;
}

}  // namespace kantero
