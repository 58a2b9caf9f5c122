/*
 * Defines the shared record; clearState() erases whatever was stored, so settings must follow it.
 */
#include "common/state.h"

#include <cstring>

namespace kantero {

State state;

void clearState() {
  std::memset(&state, 0, sizeof state);
  state.run.ditherPattern = 1;
  state.run.densityTable = 3;
  state.run.offsetX = -1;
}

}  // namespace kantero
