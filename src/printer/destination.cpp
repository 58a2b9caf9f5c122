#include "printer/destination.h"

#include <cstdlib>
#include <cstring>

namespace kantero {

Destination& destinationFromEnvironment() {
  const char* value = std::getenv("KANTERO_PRINTER");
  if (value == nullptr || *value == '\0') return cupsDestination(nullptr);
  if (std::strncmp(value, "cups:", 5) == 0) return cupsDestination(value + 5);
  if (std::strncmp(value, "socket://", 9) == 0) return socketDestination(value + 9);
  return fileDestination(value, std::strncmp(value, "/dev/", 5) == 0);
}

}  // namespace kantero
