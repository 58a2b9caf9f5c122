// SPDX-License-Identifier: Apache-2.0
#include "filter/queue_ppd.h"

#include <cups/ppd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace kantero {
namespace {

SheetArea areaOf(const ppd_size_t& size) {
  SheetArea area;
  area.name = size.name;
  area.width = size.width;
  area.length = size.length;
  area.left = size.left;
  area.bottom = size.bottom;
  area.right = size.right;
  area.top = size.top;
  return area;
}

}  // namespace

QueuePpd::QueuePpd(const char* path) {
  if (path == nullptr || *path == '\0') return;
  ppd_ = ppdOpenFile(path);
  if (ppd_ == nullptr) {
    int line = 0;
    const ppd_status_t status = ppdLastError(&line);
    problem_ = std::string("cannot read the PPD file ") + path + ": " + ppdErrorString(status);
    return;
  }
  ppdMarkDefaults(ppd_);
}

QueuePpd::~QueuePpd() {
  if (ppd_ != nullptr) ppdClose(ppd_);
}

void QueuePpd::markJobOptions(int count, cups_option_t* options) {
  if (ppd_ != nullptr) cupsMarkOptions(ppd_, count, options);
}

const char* QueuePpd::defaultChoice(const char* option) const {
  if (ppd_ == nullptr) return nullptr;
  const ppd_option_t* found = ppdFindOption(ppd_, option);
  return found != nullptr ? found->defchoice : nullptr;
}

const char* QueuePpd::marked(const char* option) const {
  if (ppd_ == nullptr) return nullptr;
  const ppd_choice_t* choice = ppdFindMarkedChoice(ppd_, option);
  return choice != nullptr ? choice->choice : nullptr;
}

std::optional<SheetArea> QueuePpd::sheet(const char* name, double width, double length) const {
  if (ppd_ == nullptr) return std::nullopt;
  if (name != nullptr && *name != '\0') {
    // ppdPageSize works out a custom size from its name.
    if (const ppd_size_t* size = ppdPageSize(ppd_, name)) return areaOf(*size);
  }
  for (int i = 0; i < ppd_->num_sizes; ++i) {
    const ppd_size_t& size = ppd_->sizes[i];
    if (std::strcmp(size.name, "Custom") != 0 && std::fabs(size.width - width) <= 0.5 &&
        std::fabs(size.length - length) <= 0.5) {
      return areaOf(size);
    }
  }
  return std::nullopt;
}

std::optional<SheetArea> QueuePpd::markedSheet() const {
  if (ppd_ == nullptr) return std::nullopt;
  const ppd_size_t* size = ppdPageSize(ppd_, nullptr);
  if (size == nullptr) return std::nullopt;
  return areaOf(*size);
}

int QueuePpd::markedResolution() const {
  const char* choice = marked("Resolution");
  return choice != nullptr ? std::atoi(choice) : 0;
}

}  // namespace kantero
