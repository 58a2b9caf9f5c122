#include "source/companion_name.h"

#include <cstring>

#include "common/state.h"
#include "source/extension.h"

namespace kantero {
namespace {
char derived[kNameCapacity];
}

const char* companionName(const char* extension) {
  const char* name = state.run.fileName;
  size_t keep = std::strlen(name);
  if (const char* dot = findExtension(name)) keep = static_cast<size_t>(dot - name);
  size_t add = std::strlen(extension);
  // fileName holds at most kPathLimit + 3 bytes and extensions are short,
  // so this only guards the buffer.
  if (keep + add >= sizeof derived) keep = sizeof derived - 1 - add;
  std::memcpy(derived, name, keep);
  std::memcpy(derived + keep, extension, add + 1);
  return derived;
}

}  // namespace kantero
