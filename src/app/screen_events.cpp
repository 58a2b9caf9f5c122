// SPDX-License-Identifier: Apache-2.0
#include "app/screen_events.h"

#include "common/reason_line.h"

namespace kantero {

// Writes a reason to the stream and flushes at once, so that it is out before any wait that
// follows.
void ScreenEvents::tell(const std::string& what, const std::string& why) {
  std::fputs(reasonLine("kantero", what, why).c_str(), reasons_);
  std::fflush(reasons_);
}

}  // namespace kantero
