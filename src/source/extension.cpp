#include "source/extension.h"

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

}  // namespace kantero
