// SPDX-License-Identifier: Apache-2.0
#include "ipp/job_options.h"

#include <algorithm>
#include <cstring>

#include "ipp/keywords.h"

namespace kantero {
namespace {

// What one source's options say of the halftone; nothing when they leave
// it open.
std::optional<Dither> ditherOfIntent(const PrintIntent& intent) {
  if (intent.colorMode == "bi-level") return Dither::kThreshold;
  // Draft and high quality choose as the CUPS driver's print qualities do;
  // normal quality leaves the halftone to the printer's own default.
  if (intent.quality == static_cast<int>(PrintQuality::kDraft) ||
      intent.quality == static_cast<int>(PrintQuality::kHigh)) {
    return ditherOfPrintQuality(static_cast<PrintQuality>(*intent.quality));
  }
  // Text prints as draft quality does, a photograph as high quality.
  if (intent.content == "text") return ditherOfPrintQuality(PrintQuality::kDraft);
  if (intent.content == "photo") return ditherOfPrintQuality(PrintQuality::kHigh);
  return std::nullopt;
}

}  // namespace

std::string halftoneKeyword(Dither dither) { return keywordOf(ditherName(dither)); }

bool halftoneOfKeyword(const char* keyword, Dither* dither) {
  if (keyword == nullptr) return false;
  for (Dither choice : kDitherChoices) {
    if (halftoneKeyword(choice) == keyword) {
      *dither = choice;
      return true;
    }
  }
  return false;
}

Dither ditherFor(const HalftoneRequest& request) {
  Dither dither = Dither::kKnuth;
  if (request.halftone && halftoneOfKeyword(request.halftone->c_str(), &dither)) return dither;
  if (std::optional<Dither> fromJob = ditherOfIntent(request.job)) return *fromJob;
  if (halftoneOfKeyword(request.halftoneDefault.c_str(), &dither)) return dither;
  if (std::optional<Dither> fromDefaults = ditherOfIntent(request.defaults)) return *fromDefaults;
  return Dither::kKnuth;
}

int densityForDarkness(int printDarkness, int darknessConfigured) {
  const int darkness = std::clamp(darknessConfigured + printDarkness, 0, 100);
  return 10 - std::min(darkness, 99) / 10;
}

}  // namespace kantero
