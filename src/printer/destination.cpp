// SPDX-License-Identifier: Apache-2.0
#include "printer/destination.h"

#include <cstring>

#include "printer/destinations/destinations.h"

namespace kantero {

bool isStandardOutput(const char* value) {
  return value != nullptr && std::strcmp(value, "-") == 0;
}

std::unique_ptr<Destination> destinationFor(const char* value) {
  if (value == nullptr || *value == '\0') return makeCupsDestination("");
  if (std::strncmp(value, "cups:", 5) == 0) return makeCupsDestination(value + 5);
  if (std::strncmp(value, "socket://", 9) == 0) return makeSocketDestination(value + 9);
  if (isStandardOutput(value)) return makeStandardOutputDestination();
  return makeFileDestination(value);
}

}  // namespace kantero
