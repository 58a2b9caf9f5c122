// SPDX-License-Identifier: Apache-2.0
#include "ipp/interface_strings.h"

#include <cctype>
#include <set>

#include "ipp/drivers.h"
#include "ipp/job_options.h"

namespace kantero {
namespace {

std::string line(const std::string& key, const std::string& text) {
  return "\"" + key + "\" = \"" + text + "\";\n";
}

// "error-diffusion" -> "Error diffusion".
std::string wordsOf(std::string keyword) {
  for (char& c : keyword) {
    if (c == '-') c = ' ';
  }
  if (!keyword.empty()) keyword[0] = static_cast<char>(std::toupper(keyword[0]));
  return keyword;
}

}  // namespace

std::string englishStrings() {
  std::string strings = line(kHalftoneAttribute, "Halftoning");
  strings += line(std::string(kHalftoneAttribute) + "." + kAutoHalftone,
                  "Automatic (by print quality and content)");
  for (Dither dither : kDitherChoices) {
    const std::string keyword = halftoneKeyword(dither);
    strings += line(std::string(kHalftoneAttribute) + "." + keyword, wordsOf(keyword));
  }
  std::set<std::string> named;
  for (const PrinterDriver& driver : printerDrivers()) {
    for (const Medium& medium : driver.media.media()) {
      // The standard sizes have PAPPL's own names.
      if (medium.paper->pwgName != nullptr && std::string(medium.paper->pwgName) == medium.name) {
        continue;
      }
      if (named.insert(medium.name).second) {
        strings += line(std::string("media.") + medium.name, medium.paper->text);
      }
    }
  }
  return strings;
}

}  // namespace kantero
