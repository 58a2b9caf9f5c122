// SPDX-License-Identifier: Apache-2.0
#include "common/file_names.h"

namespace kantero {

const char* findExtension(const char* name) {
  const char* dot = nullptr;
  for (const char* p = name; *p != '\0'; ++p) {
    if (*p == '.') {
      dot = p;
    } else if (*p == ':' || *p == '\\' || *p == '/') {
      dot = nullptr;
    }
  }
  return dot;
}

std::string companionName(const std::string& fileName, const char* extension) {
  const char* name = fileName.c_str();
  const char* dot = findExtension(name);
  std::string derived = dot == nullptr ? fileName : fileName.substr(0, dot - name);
  return derived + extension;
}

}  // namespace kantero
