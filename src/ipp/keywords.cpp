// SPDX-License-Identifier: Apache-2.0
#include "ipp/keywords.h"

#include <cctype>

namespace kantero {

std::string keywordOf(const char* camelName) {
  std::string keyword;
  for (const char* c = camelName; *c != '\0'; ++c) {
    const unsigned char letter = static_cast<unsigned char>(*c);
    if (std::isupper(letter) && c != camelName) {
      const unsigned char before = static_cast<unsigned char>(c[-1]);
      if (std::islower(before) || std::isdigit(before)) keyword += '-';
    }
    keyword += static_cast<char>(std::tolower(letter));
  }
  return keyword;
}

}  // namespace kantero
