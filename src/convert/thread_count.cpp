// SPDX-License-Identifier: Apache-2.0
#include "convert/thread_count.h"

#include <string>

#include "common/thread_cap.h"
#include "convert/raster.h"

namespace kantero::convert {

int decodingThreads() {
  const ThreadCap cap = threadCap();
  if (cap.refused) {
    const std::string text = std::string("KANTERO_THREADS is \"") + cap.text +
                             "\", not a whole number of at least 1; using " +
                             std::to_string(cap.threads) + " threads";
    warn(text.c_str());
  }
  return cap.threads;
}

}  // namespace kantero::convert
