// SPDX-License-Identifier: Apache-2.0
#include "halftone/dither_choice.h"

#include <strings.h>

#include <cstring>

namespace kantero {
namespace {

struct Choice {
  Dither dither;
  const char* name;
  HalftoneMethod method;
};

constexpr Choice kChoices[] = {
    {Dither::kKnuth, "Knuth", HalftoneMethod::kKnuth},
    {Dither::kSpiral, "Spiral", HalftoneMethod::kSpiral},
    {Dither::kBayer, "Bayer", HalftoneMethod::kBayer},
    {Dither::kErrorDiffusion, "ErrorDiffusion", HalftoneMethod::kErrorDiffusion},
    {Dither::kPhoto, "Photo", HalftoneMethod::kPhoto},
    {Dither::kThreshold, "Threshold", HalftoneMethod::kThreshold},
};

struct Quality {
  PrintQuality quality;
  const char* name;
  const char* number;
  Dither dither;
};

constexpr Quality kQualities[] = {
    {PrintQuality::kDraft, "Draft", "3", Dither::kThreshold},
    {PrintQuality::kNormal, "Normal", "4", Dither::kKnuth},
    {PrintQuality::kHigh, "High", "5", Dither::kPhoto},
};

const Choice& choiceOf(Dither dither) {
  for (const Choice& choice : kChoices) {
    if (choice.dither == dither) return choice;
  }
  return kChoices[0];
}

}  // namespace

const char* ditherName(Dither dither) { return choiceOf(dither).name; }

bool ditherOfName(const char* name, Dither* dither) {
  for (const Choice& choice : kChoices) {
    if (strcasecmp(name, choice.name) == 0) {
      *dither = choice.dither;
      return true;
    }
  }
  return false;
}

HalftoneMethod methodOf(Dither dither) { return choiceOf(dither).method; }

Dither ditherOfPrintQuality(PrintQuality quality) {
  for (const Quality& q : kQualities) {
    if (q.quality == quality) return q.dither;
  }
  return Dither::kKnuth;
}

bool printQualityOfName(const char* name, PrintQuality* quality) {
  for (const Quality& q : kQualities) {
    if (strcasecmp(name, q.name) == 0 || std::strcmp(name, q.number) == 0) {
      *quality = q.quality;
      return true;
    }
  }
  return false;
}

}  // namespace kantero
